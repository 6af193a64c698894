// The log viewer's hex view and search in a real terminal: F2 shows the saved log's bytes,
// "/" searches for text or &H bytes, N for the next match. After every key the pane must
// show the page exactly, glyphs and colours, the found match marked black on yellow.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/rxlog_fixture.h"

namespace {

constexpr int PageRows = 23;

const std::string Header = "Serial Line Log 12-17-2026 05:17:00 RdCnt=0/01160";

// A fresh save of a binary protocol: the header, 40 records with control bytes and bytes
// above 127, and zeros for the rest of the logger's 8192 bytes.
std::string savedLog() {
    std::string data;
    for (int record = 1; record <= 40; ++record) {
        char text[40];
        std::snprintf(text, sizeof text, "RX line %04d: \x01\x02 data \xB0\xDB ok\r\n", record);
        data += text;
    }
    data.resize(8192, '\0');
    return Header + "\r\n" + data;
}

// What the terminal shows for a byte in the hex view's character column.
std::string glyph(uint8_t byte) {
    if (byte < 32) return "\u00B7";  // the placeholder, in dark grey
    if (byte == 0xB0) return "\u2591";
    if (byte == 0xDB) return "\u2588";
    return std::string(1, static_cast<char>(byte));
}

struct Cell {
    std::string text = " ";
    int foreground = TerminalColour::LightGrey;
    bool marked = false;
};

using Page = std::vector<std::vector<Cell>>;  // 23 rows of the 76 text-window cells

std::string hexDigits(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

void put(std::vector<Cell>& row, size_t at, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        row[at + i].text = text.substr(i, 1);
}

// The hex page from offset top on, bytes [markStart, markEnd) marked.
Page hexPage(const std::string& file, size_t top, size_t markStart = 0, size_t markEnd = 0) {
    Page page(PageRows, std::vector<Cell>(76));
    for (size_t row = 0; row < PageRows; ++row) {
        const size_t offset = top + 16 * row;
        if (offset >= file.size()) continue;
        put(page[row], 0, hexDigits(static_cast<unsigned>(offset), 8));
        for (size_t i = 0; i < 16 && offset + i < file.size(); ++i) {
            const auto byte = static_cast<uint8_t>(file[offset + i]);
            const size_t hex = 10 + 3 * i + (i >= 8 ? 1 : 0);
            put(page[row], hex, hexDigits(byte, 2));
            Cell& character = page[row][60 + i];
            character.text = glyph(byte);
            character.foreground = byte < 32 ? TerminalColour::DarkGrey : TerminalColour::LightGrey;
            const size_t at = offset + i;
            if (at < markStart || at >= markEnd) continue;
            const bool runGoesOn = i > 0 && at - 1 >= markStart;
            for (size_t cell = runGoesOn ? hex - (i == 8 ? 2 : 1) : hex; cell < hex + 2; ++cell)
                page[row][cell].marked = true;
            character.marked = true;
        }
    }
    return page;
}

// The text page of the log's lines from line top + 1 on, as the viewer cuts them.
Page textPage(const std::vector<std::string>& lines, size_t top, size_t markLine = 0,
              size_t markColumn = 0, size_t markLength = 0) {
    Page page(PageRows, std::vector<Cell>(76));
    for (size_t row = 0; row < PageRows && top + row < lines.size(); ++row) {
        const std::string& line = lines[top + row];
        for (size_t col = 0; col < 76 && col < line.size(); ++col) {
            const auto byte = static_cast<uint8_t>(line[col]);
            page[row][col].text = byte <= 32 ? " " : glyph(byte);
            page[row][col].marked =
                top + row + 1 == markLine && col >= markColumn && col < markColumn + markLength;
        }
    }
    return page;
}

std::vector<std::string> logLines(const std::string& file) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < file.size();) {
        size_t end = file.find('\n', at);
        std::string line = file.substr(at, end == std::string::npos ? end : end - at);
        if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end == std::string::npos ? file.size() : end + 1;
    }
    return lines;
}

class ViewerHexSearchTest : public RxlogTest {
  protected:
    // Waits for the bottom row to end in the position field, then holds the pane against
    // the page.
    void expectPage(const std::string& field, const Page& page, const std::string& afterKeys) {
        ASSERT_TRUE(session->waitUntil([&] { return session->line(25).find(field) == 65; }))
            << afterKeys << "\n"
            << session->text();
        // Marks may follow the field by a moment: the whole frame comes at once, but the
        // pane is read while it arrives.
        bool same = session->waitUntil([&] { return mismatch(page).empty(); }, 2000);
        EXPECT_TRUE(same) << afterKeys << ": " << mismatch(page) << "\n" << session->text();
    }
    // The first cell where the pane differs from the page, or nothing.
    std::string mismatch(const Page& page) {
        std::vector<std::vector<TmuxCell>> cells = session->cells();
        for (int row = 2; row <= 1 + PageRows; ++row) {
            for (int col = 1; col <= 80; ++col) {
                const TmuxCell& cell =
                    cells[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
                const bool inText = col >= 3 && col <= 78;
                const Cell want =
                    inText ? page[static_cast<size_t>(row - 2)][static_cast<size_t>(col - 3)]
                           : Cell{};
                const std::string at = std::to_string(row) + "," + std::to_string(col);
                if (cell.text != want.text) return "text at " + at + ": " + cell.text;
                const int background = want.marked ? TerminalColour::Yellow
                                       : inText    ? TerminalColour::Black
                                                   : TerminalColour::Blue;
                // tmux does not report the background of blanks it cleared itself.
                if (!(cell.background == -1 && want.text == " ") && cell.background != background)
                    return "background at " + at;
                const int foreground = want.marked ? TerminalColour::Black : want.foreground;
                if (want.text != " " && cell.foreground != foreground) return "foreground at " + at;
            }
        }
        return "";
    }
};

TEST_F(ViewerHexSearchTest, F2ShowsTheBytesAndSlashFindsTextAndBytes) {
    const std::string file = savedLog();
    const std::vector<std::string> lines = logLines(file);
    ASSERT_EQ(lines.size(), 42u);
    writeFile(toolPath("SerLog.txt"), file);
    startAtMenu();
    session->sendText("v");
    ASSERT_NO_FATAL_FAILURE(expectPage("L:0001 P:001", textPage(lines, 0), "V"));

    session->sendKeys({"F2"});
    ASSERT_NO_FATAL_FAILURE(expectPage("Ofs:00000000", hexPage(file, 0), "V F2"));
    EXPECT_EQ(session->line(1).substr(65), "Len:00002033");
    EXPECT_EQ(session->line(25).substr(0, 63),
              "   <Up><Dw><Pu><Pd><CtlPu><CtlPd> <F2>Text </>Find <N>ext <ESC>");

    session->sendKeys({"PageDown"});
    ASSERT_NO_FATAL_FAILURE(expectPage("Ofs:00000170", hexPage(file, 0x170), "V F2 PgDn"));

    // The records' CR LF: the tenth ends at 0x170, on the page; the next at 0x18D.
    session->sendText("/");
    ASSERT_TRUE(session->waitForLine(25, "   Find:")) << session->text();
    EXPECT_EQ(session->cursor().row, 25);
    EXPECT_EQ(session->cursor().column, 10);
    session->sendText("&H0D0A");
    ASSERT_TRUE(session->waitForLine(25, "   Find: &H0D0A")) << session->text();
    session->sendKeys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(
        expectPage("Ofs:00000170", hexPage(file, 0x170, 0x170, 0x172), "/&H0D0A Enter"));
    EXPECT_EQ(session->line(25).substr(0, 33), "   <Up><Dw><Pu><Pd><CtlPu><CtlPd>");
    session->sendText("n");
    ASSERT_TRUE(session->waitUntil([&] {
        return session->cells()[2][52].background == TerminalColour::Yellow;
    })) << session->text();
    ASSERT_NO_FATAL_FAILURE(expectPage("Ofs:00000170", hexPage(file, 0x170, 0x18D, 0x18F), "n"));

    // A match off the page: the page scrolls to the row that holds it.
    session->sendText("/RX line 0040");
    session->sendKeys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(
        expectPage("Ofs:00000490", hexPage(file, 0x490, 0x49E, 0x4AA), "/RX line 0040"));

    // No match: said on the bottom row until the next key, which does nothing else.
    session->sendText("/zzz");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitForLine(25, "  Not found: zzz")) << session->text();
    EXPECT_EQ(session->cells()[24][2].background, TerminalColour::LightRed);
    EXPECT_EQ(session->cells()[24][2].foreground, TerminalColour::White);
    EXPECT_EQ(mismatch(hexPage(file, 0x490, 0x49E, 0x4AA)), "");
    session->sendKeys({"Up"});
    ASSERT_NO_FATAL_FAILURE(
        expectPage("Ofs:00000490", hexPage(file, 0x490, 0x49E, 0x4AA), "/zzz Enter Up"));

    // Back in the text view at the line that holds the hex view's top row (clamped to the
    // last page), and a text search there.
    session->sendKeys({"F2"});
    ASSERT_NO_FATAL_FAILURE(expectPage("L:0020 P:001", textPage(lines, 19), "F2"));
    EXPECT_EQ(session->line(1).substr(65), "V:0042 H:EEE");
    session->sendKeys({"C-PageUp"});
    ASSERT_NO_FATAL_FAILURE(expectPage("L:0001 P:001", textPage(lines, 0), "C-PageUp"));
    session->sendText("/0005");
    session->sendKeys({"Enter"});
    ASSERT_TRUE(session->waitUntil([&] {
        return session->cells()[6][10].background == TerminalColour::Yellow;
    })) << session->text();
    ASSERT_NO_FATAL_FAILURE(expectPage("L:0001 P:001", textPage(lines, 0, 6, 8, 4), "/0005"));

    session->sendKeys({"Escape"});
    ASSERT_TRUE(session->waitForLine(1, RxlogMenuRows[0])) << session->text();
}

}  // namespace
