#pragma once
// Name lists of the selector: the subdirectories or the files of one extension in the current
// directory, read into a list of fixed capacity and put in order; and the printout of a
// directory's files in columns.
#include <string>
#include <vector>

// Entries 1..U of a list whose upper bound U (1 or more) is its size - 1; slot 0 is unused.
// Nothing ever resizes a list: it holds U - 1 names, and slot U is kept for the overflow
// marker. Entries past a list's count keep whatever they held before.
using NameList = std::vector<std::string>;
inline const std::string NameListOverflowMarker{"ZZZZZZ_TOO_MUCH_FILES"};

// The orderings of SortNameList.
inline constexpr int OrderPlain = 0;        // upper-cased text
inline constexpr int OrderNumbered = 1;     // extension, stem, then number: LOG9 before LOG10
inline constexpr int OrderLeadingWord = 2;  // first word (shorter first), number, rest
inline constexpr int OrderDirectories = 3;  // "." and ".." first, then upper-cased text

// kind 1 reads the subdirectories of the current directory (extension ignored); any other
// kind the files matching "*." + extension ("*" for all files). Sets count, the overflow
// marker included when names had to be left out, and orders the list. Names are stored as
// the directory holds them (leading blanks, blanks alone and control bytes included).
void ReadDirList(const std::string& extension, int kind, NameList& list, int& count);
// Orders entries 1..count in place by exchanging them; an unknown ordering changes nothing.
void SortNameList(NameList& list, int count, int ordering);

// LOG12.TXT gives stem LOG, number 12 and extension part .TXT.
void SplitNameNumberExt(const std::string& name, std::string& stem, std::string& number,
                        std::string& extensionPart);
// "ITEM10 A" gives word ITEM, number 10 and rest A.
void SplitWordNumberRest(const std::string& text, std::string& word, std::string& number,
                         std::string& rest);

// Prints the current directory's files of the extension (neither hidden nor system files) in
// cells of width characters, several to a line, in listing order; control bytes of a name
// show as blanks.
void PrintFileList(const std::string& extension, int width, bool stripExtension);
