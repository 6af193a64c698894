// The selector's name splitters on arbitrary names. Properties:
// - SplitNameNumberExt: stem + number + extension part give the name back; the number is
//   the whole run of digits at the end of the stem; the extension part is empty exactly
//   when the name has no "." and otherwise runs from the last ".";
// - SplitWordNumberRest: a text without a token gives an empty word and number and the
//   text without its outer blanks as the rest; otherwise word + number is the first token
//   (number its run of trailing digits) and rest what follows it, without outer blanks;
// - SplitPathName: directory + "/" + name give the path back with name free of "/", or
//   the whole path is the name;
// - NameMatchesPattern: "*.*" matches every name.
#include <string>

#include "fuzz/fuzz_check.h"
#include "toolkit/select/dir_listing.h"
#include "toolkit/select/name_list.h"

namespace {

bool allDigits(const std::string& text) {
    return text.find_first_not_of("0123456789") == std::string::npos;
}

bool endsInDigit(const std::string& text) {
    return !text.empty() && text.back() >= '0' && text.back() <= '9';
}

std::string withoutOuterBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

void checkNameNumberExt(const std::string& name) {
    std::string stem = "x", number = "1", extension = ".x";
    SplitNameNumberExt(name, stem, number, extension);
    fuzzCheck(stem + number + extension == name, "the name split does not join to the name");
    fuzzCheck(allDigits(number) && !endsInDigit(stem), "the number is not the stem's digit run");
    const size_t dot = name.rfind('.');
    fuzzCheck(extension == (dot == std::string::npos ? "" : name.substr(dot)),
              "the extension part does not run from the last dot");
}

void checkWordNumberRest(const std::string& text) {
    std::string word = "x", number = "1", rest = "x";
    SplitWordNumberRest(text, word, number, rest);
    const std::string delimiters = " ,\t";
    const size_t first = text.find_first_not_of(delimiters);
    if (first == std::string::npos) {
        fuzzCheck(word.empty() && number.empty() && rest == withoutOuterBlanks(text),
                  "a text without a token");
        return;
    }
    size_t end = text.find_first_of(delimiters, first);
    if (end == std::string::npos) end = text.size();
    fuzzCheck(word + number == text.substr(first, end - first),
              "word and number are not the token");
    fuzzCheck(allDigits(number) && !endsInDigit(word), "the number is not the word's digit run");
    fuzzCheck(rest == withoutOuterBlanks(text.substr(end)),
              "the rest is not what follows the token");
}

void checkPathName(const std::string& path) {
    std::string directory = "x", name = "x";
    SplitPathName(path, directory, name);
    fuzzCheck(name.find('/') == std::string::npos, "a name part holding a /");
    if (path.find('/') == std::string::npos)
        fuzzCheck(directory.empty() && name == path, "a path without / is not all name");
    else
        fuzzCheck(directory + "/" + name == path, "the path split does not join to the path");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkNameNumberExt(text);
    checkWordNumberRest(text);
    checkPathName(text);
    fuzzCheck(NameMatchesPattern(text, "*.*"), "\"*.*\" does not match a name");
    return 0;
}
