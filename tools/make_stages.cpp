// The stage compiler: turns the readable pen list and text maps of tools/stages/ into the
// built-in stage files through the program's own stage writer, writes the editor's default
// palette, and creates the empty user folders and the first play record when they are missing.
// make_stages <game folder> <palette text> <stage text>...
#include "platform/p_file.h"
#include "stage/records.h"
#include "stage/stage.h"
#include "stage/stage_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads a pen list into a palette, then builds each stage by copying pens from that palette into a
// grid wherever the text map names them. Both kinds of text are split by Words, and field=value
// words are stored by SetFields at the byte offsets of the tables below. The palette must
// therefore be complete before the first stage is compiled. Bad input ends the whole run through
// Fail, which reports the source and line that the two readers keep in globals.
struct Field {
    const char* szName;
    int nOffset;
};

// Offsets count bytes from the start of the record, and each field is stored as one byte. Nothing
// ties them to the struct, so moving a member there means changing its number here.
const Field kBlockFields[] = {{"graphic", 0}, {"appear", 1}, {"hit", 2}, {"pass", 3}, {"transparent", 4},
                              {"layer", 5}, {"action", 6}, {"value", 7}};
// Byte 0 has no name here, so a pen list cannot set it.
const Field kCharFields[] = {{"graphic", 1}, {"flip", 2}, {"appear", 3}, {"group", 4}, {"blockmode", 5},
                             {"size", 6}, {"transparent", 7}, {"layer", 8}, {"hp", 9}, {"damage", 10},
                             {"condition", 11}, {"move", 12}, {"flight", 13}, {"speed", 14}, {"subspeed", 15},
                             {"range", 16}, {"clones", 18}, {"clonespeed", 19}, {"clonerange", 20},
                             {"inertia", 21}, {"friction", 22}, {"maxspeed", 23}, {"team", 24}, {"impact", 26}};
// Bytes 16 to 23 have no name, and the message is not a table field: SetFields hands it back as
// text.
const Field kItemFields[] = {{"graphic", 0}, {"appear", 1}, {"take", 2}, {"transparent", 3}, {"clear", 4},
                             {"score", 5}, {"flagop", 6}, {"flag", 7}, {"time", 8}, {"warpx", 9}, {"warpy", 10},
                             {"size", 11}, {"hpchange", 12}, {"flight", 13}, {"speed", 14}, {"scrollx", 15},
                             {"pause", 24}, {"sound", 25}, {"damage", 26}, {"impact", 27}, {"inertia", 28},
                             {"maxspeed", 29}, {"scrolly", 30}};
// These offsets count from the start of one action entry, not from the character or item that
// holds it.
const Field kActionFields[] = {{"kind", 0}, {"key", 1}, {"condition", 2}, {"timing", 3}, {"interval", 4},
                               {"duration", 5}, {"cost", 6}, {"graphic", 10}, {"size", 11}, {"damage", 12},
                               {"impact", 13}, {"movetype", 14}, {"penetration", 15}, {"speed", 16},
                               {"count", 17}, {"formation", 18}, {"formparam", 19}, {"direction", 20},
                               {"clones", 21}, {"clonespeed", 22}, {"maxspeed", 25}, {"team", 26}, {"drop", 27},
                               {"piercechars", 28}, {"range", 29}};
// Words accepted for the kind field of an action; a plain number works too, through the table
// entry at offset 0.
const std::map<std::string, int> kActionKinds = {
    {"none", ACTION_NONE}, {"shot", ACTION_SHOT}, {"jump", ACTION_JUMP}, {"summon", ACTION_SUMMON_CHARACTER},
    {"summonitem", ACTION_SUMMON_ITEM}, {"move", ACTION_MOVE_A}, {"push", ACTION_MOVE_B},
    {"accel", ACTION_ACCEL_MOVE}, {"warp", ACTION_WARP}, {"hide", ACTION_TRANSPARENT}, {"turn", ACTION_TURN},
    {"sword", ACTION_SWORD}, {"lockmove", ACTION_LOCK_MOVE_KEYS}, {"lockaction", ACTION_LOCK_ACTION_KEYS}};

// The position Fail prints. ReadPalette and CompileStage set the source on entry and count the
// lines as they go.
std::string g_szSource;
int g_nLine = 0;

// Callers rely on this not returning and carry on without a check of their own. Stage files
// written earlier in the run stay on disk.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "%s:%d: %s\n", g_szSource.c_str(), g_nLine, what.c_str());
    std::exit(1);
}

// Shift JIS takes at most two bytes a character, so twice the UTF-8 length is room enough, with
// some left for the terminator.
std::string ToSjis(const std::string& utf8) {
    std::vector<char> out(utf8.size() * 2 + 4);
    if (PText_Utf8ToSjis(utf8.c_str(), out.data(), out.size()) < 0) Fail("text not representable: " + utf8);
    return out.data();
}

// Splits a line into words; "quoted text" is one word with \n standing for a line feed.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
        // A # opens a comment only where the first word would start; further along the line it is
        // an ordinary character.
        if (i >= line.size() || (line[i] == '#' && w.empty())) break;   // a comment line
        std::string word;
        bool quoted = false;
        // Quotes may open in the middle of a word and are dropped from it: name="Big Slime"
        // becomes the single word name=Big Slime. An empty pair of quotes still yields a word, an
        // empty one.
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            char ch = line[i++];
            if (ch == '"') { quoted = !quoted; continue; }
            // This is the only escape; a backslash before anything else is kept as it stands.
            if (quoted && ch == '\\' && i < line.size() && line[i] == 'n') { word += '\n'; i++; continue; }
            word += ch;
        }
        if (quoted) Fail("unterminated quote");
        w.push_back(word);
    }
    return w;
}

int Number(const std::string& s, int lo, int hi) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // The empty string needs its own test because strtol turns it into 0 with nothing left over. A
    // non-zero *end catches trailing text such as 12x, and a value too large for long is clamped
    // by strtol and then fails the range check.
    if (s.empty() || *end || v < lo || v > hi) Fail("bad number " + s);
    return (int)v;
}

// Applies the field=value words from index from onwards to a record in place. Bytes that no word
// names keep their values, so a line need only list what differs. Passing null for name or message
// makes that key an unknown field unless the table has it.
template <size_t N>
void SetFields(uint8_t* record, const Field (&table)[N], const std::vector<std::string>& words, size_t from,
               std::string* name, std::string* message) {
    for (size_t i = from; i < words.size(); i++) {
        // The split is at the first equals sign, so a value may contain others.
        size_t eq = words[i].find('=');
        if (eq == std::string::npos) Fail("expected field=value: " + words[i]);
        std::string key = words[i].substr(0, eq), value = words[i].substr(eq + 1);
        if (key == "name" && name) { *name = value; continue; }
        if (key == "message" && message) { *message = value; continue; }
        // The table's address tells an action record from the rest. A kind that is not one of the
        // known words falls through to the table and must then be a number.
        if (key == "kind" && &table[0] == &kActionFields[0] && kActionKinds.count(value)) {
            record[0] = (uint8_t)kActionKinds.at(value);
            continue;
        }
        bool found = false;
        for (const Field& f : table)
            if (key == f.szName) {
                // The range covers both signed and unsigned readings of a byte: -1 and 255 are
                // both stored as 0xFF.
                record[f.nOffset] = (uint8_t)(int8_t)Number(value, -128, 255);
                found = true;
            }
        if (!found) Fail("unknown field " + key);
    }
}

void SetName(PenNames names, int pen, const std::string& utf8) {
    std::string s = ToSjis(utf8);
    // The limit is on Shift JIS bytes, not characters, and leaves room for at least one zero byte
    // at the end.
    if (s.size() >= NAME_LENGTH) Fail("name longer than 31 bytes: " + utf8);
    // Clearing the whole entry first keeps the tail of a longer earlier name from showing after a
    // shorter new one.
    std::memset(names[pen], 0, NAME_LENGTH);
    std::memcpy(names[pen], s.data(), s.size());
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        // The path is printed directly because it may be an included file, which g_szSource does
        // not name.
        std::fprintf(stderr, "make_stages: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Text saved with CR LF line ends keeps the CR after getline; left in, it would stick to
        // the last word or add a cell to a map row.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The pen list: "block|char|item <pen> field=value ..." and "action char|item <pen> <slot> ...".
void ReadPalette(const std::string& path, StageCells& palette, PenNames blockNames, PenNames charNames,
                 PenNames itemNames) {
    // The defaults go in first, so pens and fields that the list leaves out keep them, and the
    // lines below act as overrides.
    BuildDefaultPalette(palette, blockNames, charNames, itemNames);
    g_szSource = path;
    g_nLine = 0;
    for (const std::string& line : ReadLines(path)) {
        g_nLine++;
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        std::string name, message;
        if (w[0] == "block" || w[0] == "char" || w[0] == "item") {
            if (w.size() < 2) Fail("pen number missing");
            // Pen 0 is refused because a stage legend uses 0 to mean that nothing is placed.
            int pen = Number(w[1], 1, PEN_COUNT - 1);
            StageCell& cell = palette[pen];
            if (w[0] == "block") {
                SetFields((uint8_t*)&cell.m_Block, kBlockFields, w, 2, &name, nullptr);
                if (!name.empty()) SetName(blockNames, pen, name);
            } else if (w[0] == "char") {
                SetFields((uint8_t*)&cell.m_Character, kCharFields, w, 2, &name, nullptr);
                if (!name.empty()) SetName(charNames, pen, name);
            } else {
                SetFields((uint8_t*)&cell.m_Item, kItemFields, w, 2, &name, &message);
                if (!name.empty()) SetName(itemNames, pen, name);
                // Words has already turned \n into line feeds, so the message only needs
                // converting to Shift JIS. An empty message leaves the pen's existing one alone.
                if (!message.empty() && !SetItemMessage(&cell.m_Item, ToSjis(message).c_str())) Fail("message");
            }
        } else if (w[0] == "action") {
            if (w.size() < 4 || (w[1] != "char" && w[1] != "item")) Fail("action char|item <pen> <slot> ...");
            int pen = Number(w[2], 1, PEN_COUNT - 1), slot = Number(w[3], 0, SLOT_COUNT - 1);
            ActionEntry* a = w[1] == "char" ? &palette[pen].m_Character.m_Actions[slot] : &palette[pen].m_Item.m_Actions[slot];
            // Words 0 to 3 hold the address of the slot, so the fields start at 4.
            SetFields((uint8_t*)a, kActionFields, w, 4, nullptr, nullptr);
        } else {
            Fail("unknown line " + w[0]);
        }
    }
}

// One map character can place a block, a character and an item in the same cell; a pen of 0 leaves
// that layer empty.
struct LegendEntry {
    int nBlock = 0, nChar = 0, nItem = 0;
    int bFlip = 0;
};

// One stage text: settings, a legend of map characters and the map itself.
void CompileStage(const std::string& path, const StageCells& palette, PenNames blockNames, PenNames charNames,
                  PenNames itemNames) {
    g_szSource = path;
    g_nLine = 0;
    StageHeader header;
    StageCells grid, undo;
    NewStage(&header, grid, undo);
    std::string file;
    std::map<char, LegendEntry> legend;
    std::vector<std::string> map;
    bool inMap = false;
    // "include <file>" lines (a shared legend) are expanded first, relative to this file.
    std::vector<std::string> lines;
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the folder is empty and the
    // name is used as it is.
    std::string folder = path.substr(0, path.rfind('/') + 1);
    for (const std::string& line : ReadLines(path)) {
        // Only one level is expanded: an include line inside an included file is passed on as
        // ordinary text.
        std::vector<std::string> w = line.rfind("include ", 0) == 0 ? Words(line) : std::vector<std::string>{};
        if (w.size() == 2) {
            for (const std::string& inc : ReadLines(folder + w[1])) lines.push_back(inc);
        } else {
            lines.push_back(line);
        }
    }
    for (const std::string& line : lines) {
        g_nLine++;
        // This test comes before any splitting, so map rows keep their spaces, and a blank line or
        // one starting with # counts as a row. Only a line that is exactly "end" closes the map.
        if (inMap) {
            if (line == "end") { inMap = false; continue; }
            map.push_back(line);
            continue;
        }
        // A legend line's key is taken as it stands, so that any character (even "#") can be one.
        std::vector<std::string> w;
        if (line.rfind("legend ", 0) == 0 && line.size() > 8) {
            w = Words(line.substr(8));
            // For example, "legend # block 3" becomes the words legend, #, block and 3, the same
            // shape that Words gives for other lines.
            w.insert(w.begin(), {"legend", std::string(1, line[7])});
        } else {
            w = Words(line);
        }
        if (w.empty()) continue;
        auto arg = [&](size_t i) -> const std::string& { if (w.size() <= i) Fail("value missing"); return w[i]; };
        if (w[0] == "file") file = ToSjis(arg(1));
        else if (w[0] == "background") header.m_nBackground = Number(arg(1), 0, 9);
        else if (w[0] == "music") {
            std::string bgm = ToSjis(arg(1));
            if (bgm.size() >= sizeof header.m_szBgm) Fail("music name too long");
            std::memset(header.m_szBgm, 0, sizeof header.m_szBgm);
            std::memcpy(header.m_szBgm, bgm.data(), bgm.size());
        } else if (w[0] == "time") header.m_nTime = Number(arg(1), 10, TIME_UNLIMITED);
        else if (w[0] == "switches") header.m_dwSwitchFlags = (uint32_t)std::strtoul(arg(1).c_str(), nullptr, 0);
        else if (w[0] == "scroll") { header.m_nScrollSpeedX = Number(arg(1), -120, 121); header.m_nScrollSpeedY = Number(arg(2), -120, 121); }
        else if (w[0] == "level") header.m_nHitCheckLevel = Number(arg(1), 1, 19);
        else if (w[0] == "legend") {
            const std::string& key = arg(1);
            if (key.size() != 1) Fail("a legend key is one character");
            LegendEntry e;
            // Parts are read in pairs, so a single trailing word is left over. "legend a char 5
            // flip" has five words: the loop takes char 5 and stops, and the odd count leads to
            // the flip test below.
            for (size_t i = 2; i + 1 < w.size(); i += 2) {
                int pen = Number(w[i + 1], 0, PEN_COUNT - 1);
                if (w[i] == "block") e.nBlock = pen;
                else if (w[i] == "char") e.nChar = pen;
                else if (w[i] == "item") e.nItem = pen;
                else Fail("legend parts are block, char and item");
            }
            if (w.size() % 2 == 1 && w.back() == "flip") e.bFlip = 1;
            // A later line for the same key replaces the earlier entry, so a stage can override a
            // shared legend by putting its own line after the include.
            legend[key[0]] = e;
        } else if (w[0] == "map") inMap = true;
        else Fail("unknown line " + w[0]);
    }
    if (file.empty()) Fail("no file name");
    if (map.empty() || map.size() > 512) Fail("the map needs 1 to 512 rows");
    size_t longest = 0;
    for (const std::string& row : map) longest = std::max(longest, row.size());
    // The width doubles from 32 until the longest row fits: 40 columns give 64. A row of 600 stops
    // the loop at 512 and fails the check that follows.
    int width = 32;
    while (width < (int)longest && width < 512) width *= 2;
    if ((int)longest > width) Fail("the map is wider than 512 cells");
    // The stage is at least 15 rows high, however short the map.
    int height = std::max<int>(15, (int)map.size());
    if (!SetStageWidth(&header, grid, width, &undo) || !SetStageHeight(&header, grid, height, &undo)) Fail("stage size");
    // The messages are released before the cells are zeroed, since clearing the bytes would lose
    // the only hold on them. Zeroing then removes whatever NewStage put in the grid, so that only
    // the map decides its contents.
    FreeItemMessages(grid, false);
    for (StageCell& c : grid) std::memset(&c, 0, sizeof c);
    // With 10 map rows the height is 15 and top is 5, so rows 0 to 4 stay empty.
    int top = height - (int)map.size();   // short maps sit on the bottom rows
    int players = 0;
    for (size_t r = 0; r < map.size(); r++)
        for (size_t col = 0; col < map[r].size(); col++) {
            char ch = map[r][col];
            // Dots and spaces are skipped before the lookup, so a legend entry for either has no
            // effect.
            if (ch == '.' || ch == ' ') continue;
            auto it = legend.find(ch);
            // The whole text has been read by now and the current line is not the culprit, so the
            // position is reset to 0.
            if (it == legend.end()) { g_nLine = 0; Fail(std::string("map character not in the legend: ") + ch); }
            const LegendEntry& e = it->second;
            StageCell& cell = CheckedCellAt(grid, CellIndex(&header, (int)col, top + (int)r));
            if (e.nBlock) cell.m_Block = palette[e.nBlock].m_Block;
            if (e.nChar) {
                cell.m_Character = palette[e.nChar].m_Character;
                // Character pen 1 is the player by convention of this compiler. The kind and the
                // flip are set here whatever the pen says: the player's flip is 1, and other
                // characters take theirs from the legend.
                cell.m_Character.m_nKind = e.nChar == 1 ? CHARKIND_PLAYER : CHARKIND_OTHER;
                cell.m_Character.m_bFlip = e.nChar == 1 ? 1 : (int8_t)e.bFlip;
                players += e.nChar == 1;
            }
            // Items go through a copy function that can fail, whereas blocks and characters are
            // plain assignments.
            if (e.nItem && !CopyItemRecord(&cell.m_Item, &palette[e.nItem].m_Item)) Fail("item copy");
        }
    if (players != 1) Fail("a stage needs exactly one player");
    SetHitCheckLevel(&header, header.m_nHitCheckLevel);
    // The palette and pen names go into the file along with the grid. Its name is taken from the
    // text and, if relative, counts from the game folder, where main has moved.
    if (!WriteStageFile(&header, grid, palette, blockNames, charNames, itemNames, nullptr, file.c_str())) {
        Fail("cannot write the stage file");
    }
    // Only this stage's messages are released; the palette's are still needed for the next stage,
    // and main frees them at the end.
    FreeItemMessages(grid, true);
}

}  // namespace

// The first source is the pen list; stage texts may be absent, in which case only the folders and
// user files are made. The exit code is 2 for wrong usage and 1 for a failure.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_stages <game folder> <palette text> <stage text>...\n");
        return 2;
    }
    std::vector<std::string> sources;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 1;
    for (int i = 2; i < argc; i++) {
        std::string p = argv[i];
        // Source paths are made absolute before chdir, because relative ones would afterwards be
        // looked up in the game folder.
        sources.push_back(p[0] == '/' ? p : std::string(cwd) + "/" + p);
    }
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "make_stages: no game folder %s\n", argv[1]);
        return 1;
    }
    // The parent user_data comes before the folders inside it.
    for (const char* dir : {"data", "user_data", "user_data\\stg3", "user_data\\rpl3", "user_data\\plt3"})
        PFile_MakeDirectory(dir);
    static PenNames blockNames, charNames, itemNames;
    StageCells palette;
    ReadPalette(sources[0], palette, blockNames, charNames, itemNames);
    // An error in a stage ends the program here, so the user files below are made only after all
    // the stages have compiled.
    for (size_t i = 1; i < sources.size(); i++) CompileStage(sources[i], palette, blockNames, charNames, itemNames);
    // User files: made only when missing, never replaced.
    if (!PFile_Exists(DEFAULT_PALETTE_FILE) &&
        !WritePaletteFile(palette, blockNames, charNames, itemNames, DEFAULT_PALETTE_FILE)) {
        std::fprintf(stderr, "make_stages: cannot write the default palette\n");
        return 1;
    }
    if (!PFile_Exists(PLAY_RECORD_FILE)) {
        static PlayRecord record;
        // Only these two members are set by hand; the others keep what static initialisation gives
        // them.
        record.m_nWorldOpen = 1;
        record.m_nStageOpen = 1;
        if (!WritePlayRecord(&record)) {
            std::fprintf(stderr, "make_stages: cannot write the play record\n");
            return 1;
        }
    }
    FreeItemMessages(palette, true);
    return 0;
}
