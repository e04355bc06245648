/*
 * Feeds small hand-made MIDI files to SmfData and compares the image it builds in memory, byte for
 * byte, with the format 0 file expected. ImageEvents carries the conversion cases: it writes the
 * file, loads it, checks the image's fixed header and hands back the events for the test to
 * compare. The refusal test goes the other way, expecting a null image and reading the reason from
 * Report.txt. The variable-length number routines are called directly, with no file in between.
 */
#include "sound/smf.h"
#include "shell/trace.h"
#include "tests/harness/harness.h"
#include "tests/sound/sound_util.h"
#include <gtest/gtest.h>

using namespace soundtest;

namespace {

// The image's events (after the 22-byte header) of a file made of these tracks.
std::string ImageEvents(const std::string& file) {
    // The directory is entered first because t.mid is both written and opened by a relative name.
    harness::EnterGameDir(false);
    harness::WriteFile("t.mid", file);
    SmfData smf("t.mid");
    // A refused file yields a text that matches no expected event bytes, so the caller's
    // comparison fails instead of a null image being read.
    if (!smf.Image()) return "<none>";
    std::string img((const char*)smf.Image(), smf.ImageSize());
    // The image must announce format 0 and one track whatever the input said, while the division
    // is copied from bytes 12 and 13 of the input. The four length bytes are taken from the image
    // itself, so this comparison cannot fail on them; the sum below checks them.
    EXPECT_EQ(img.substr(0, 22), Bytes({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, (uint8_t)file[12],
                                        (uint8_t)file[13], 'M', 'T', 'r', 'k'}) +
                                     img.substr(18, 4));
    // The track length is big-endian and counts the events alone: 16 bytes of events give an image
    // of 38 bytes.
    uint32_t len = (uint8_t)img[18] << 24 | (uint8_t)img[19] << 16 | (uint8_t)img[20] << 8 | (uint8_t)img[21];
    EXPECT_EQ(len + 22, img.size());
    return img.substr(22);
}

}  // namespace

TEST(SmfReader, ConvertsToFormat0ByteForByte) {
    // In the equal-ticks case track 0 ends at 0x83 0x60 = 3 * 128 + 96 = 480, and track 1 at 96 +
    // 96 = 192. The merged track has one end event at the later tick, so its delta is 480 - 192 =
    // 288, written 0x82 0x20.
    struct Case {
        const char* name;
        std::string file;
        // Deltas here are counted from the previous merged event, not from the previous one in the
        // same track. In the interleaved case the events fall at ticks 16, 24, 48 and 152, which
        // gives 0x10, 0x08, 0x18 and 0x68. An event that is cut off is dropped, but its delta
        // still counts towards the end event.
        std::string events;
    } cases[] = {
        {"running status made explicit",
         Smf(0, 96, {Bytes({0x00, 0x90, 0x3C, 0x40, 0x01, 0x3E, 0x40, 0x00, 0xC0, 0x05, 0x00, 0x07, 0x00, 0xFF, 0x2F, 0x00})}),
         Bytes({0x00, 0x90, 0x3C, 0x40, 0x01, 0x90, 0x3E, 0x40, 0x00, 0xC0, 0x05, 0x00, 0xC0, 0x07, 0x00, 0xFF, 0x2F, 0x00})},
        {"equal ticks: lower track first; one end at the latest end tick",
         Smf(1, 480,
             {Bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x83, 0x60, 0xFF, 0x2F, 0x00}),
              Bytes({0x00, 0xC0, 0x05, 0x60, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})}),
         Bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x05, 0x60, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C,
                0x00, 0x82, 0x20, 0xFF, 0x2F, 0x00})},
        {"interleaved tracks, sysex and meta events pass through",
         Smf(1, 96,
             {Bytes({0x10, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x20, 0xFF, 0x05, 0x01, 'a', 0x00, 0xFF, 0x2F, 0x00}),
              Bytes({0x18, 0x90, 0x40, 0x40, 0x81, 0x00, 0x80, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00})}),
         Bytes({0x10, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x08, 0x90, 0x40, 0x40, 0x18, 0xFF, 0x05, 0x01, 'a', 0x68, 0x80,
                0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00})},
        {"a track cut off by the end of the file ends where the file does",
         Smf(0, 96, {Bytes({0x00, 0x90, 0x3C, 0x40, 0x60, 0x90, 0x3C})}),
         Bytes({0x00, 0x90, 0x3C, 0x40, 0x60, 0xFF, 0x2F, 0x00})},
        {"a meta length past the end of the file stops the parse",
         Smf(0, 96, {Bytes({0x00, 0x90, 0x3C, 0x40, 0x05, 0xFF, 0x51, 0x7F, 0x07})}),
         Bytes({0x00, 0x90, 0x3C, 0x40, 0x05, 0xFF, 0x2F, 0x00})},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageEvents(c.file), c.events) << c.name;
}

TEST(SmfReader, TrackCountsBeyondTheFileAndHugeDeltasStayBounded) {
    // 60000 tracks announced, one present: the rest end at once.
    std::string file = Smf(1, 96, {Bytes({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})});
    // Bytes 10 and 11 of the header are the big-endian track count: 0xEA * 256 + 0x60 = 60000.
    file[10] = (char)0xEA;
    file[11] = (char)0x60;
    EXPECT_EQ(ImageEvents(file), Bytes({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}));
    // A delta of five continuation bytes is read as four, and deltas of 2^28 and more are
    // written as the largest four-byte quantity.
    std::string events =
        ImageEvents(Smf(0, 96, {Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})}));
    // Four 0xFF bytes carry 28 one bits, so the delta is 0x0FFFFFFF and is written back as FF FF
    // FF 7F. The 0x90 after them must be taken as the note's status byte, not as a fifth delta
    // byte.
    EXPECT_EQ(events, Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(SmfReader, VarLenRoundTrip) {
    // Each byte carries seven bits, so the values sit around the points where the length changes:
    // 0x7F fits in one byte, 0x80 needs two.
    struct { uint32_t v; std::string bytes; } cases[] = {
        {0, Bytes({0x00})}, {0x7F, Bytes({0x7F})}, {0x80, Bytes({0x81, 0x00})},
        {0x3FFF, Bytes({0xFF, 0x7F})}, {0x200000, Bytes({0x81, 0x80, 0x80, 0x00})},
        {0x0FFFFFFF, Bytes({0xFF, 0xFF, 0xFF, 0x7F})},
    };
    for (auto& c : cases) {
        // Four bytes are enough because the largest case, 0x0FFFFFFF, has 28 bits.
        uint8_t buf[4];
        int n = SmfData::WriteVarLen(buf, c.v);
        EXPECT_EQ(std::string((char*)buf, n), c.bytes) << c.v;
        // No case has the value 1, so a read that leaves the result untouched is caught.
        uint32_t back = 1;
        EXPECT_EQ(SmfData::ReadVarLen((const uint8_t*)c.bytes.data(), c.bytes.size(), &back), n);
        EXPECT_EQ(back, c.v);
        // With its last byte missing the number is incomplete and the read must return 0. For the
        // one-byte cases this is a read of empty input.
        EXPECT_EQ(SmfData::ReadVarLen((const uint8_t*)c.bytes.data(), c.bytes.size() - 1, &back), 0) << c.v;
    }
}

TEST(SmfReader, RefusedFilesLeaveNoImageAfterOneMessage) {
    std::string good = Smf(0, 96, {Bytes({0x00, 0xFF, 0x2F, 0x00})});
    // Overwrites as many bytes as it is given, so the file keeps its length and later offsets stay
    // valid: 4 is the header length, 8 the format, 14 the track's tag.
    auto with = [&](size_t at, std::string bytes) {
        std::string f = good;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    struct Case {
        std::string file;
        const char* message;
    } cases[] = {
        {"", "Midi t.mid Init 標準MIDIでない(4)"},
        {with(0, "MThx"), "Midi t.mid Init 標準MIDIでない(4)"},
        {with(4, Bytes({0, 0, 0, 7})), "Midi t.mid Init 標準MIDIでない(6)"},
        {good.substr(0, 10), "Midi t.mid Init 標準MIDIでない(6)"},
        {with(8, Bytes({0, 2})), "Midi t.mid Init 対応フォーマットが2でない"},
        {with(8, Bytes({0, 3})), "Midi t.mid Init 対応フォーマットが0または1でない"},
        {with(14, "MTrx"), "Midi t.mid Init 標準MIDIでない(4)"},
        {good.substr(0, 16), "Midi t.mid Init 標準MIDIでない(4)"},
    };
    for (const Case& c : cases) {
        harness::EnterGameDir(false);
        // A new report for each case lets the test compare the whole file, which proves that
        // exactly one message was written.
        ASSERT_EQ(CreateReport("Report.txt"), 1);
        harness::WriteFile("t.mid", c.file);
        SmfData smf("t.mid");
        EXPECT_EQ(smf.Image(), nullptr);
        EXPECT_EQ(harness::ReadFile("Report.txt"), std::string(c.message) + "\n") << c.message;
    }
    harness::EnterGameDir(false);
    ASSERT_EQ(CreateReport("Report.txt"), 1);
    // The message must show the path as the caller gave it, backslash included.
    SmfData missing("midi\\none.mid");
    EXPECT_EQ(missing.Image(), nullptr);
    EXPECT_EQ(harness::ReadFile("Report.txt"), "Midi midi\\none.mid Create ファイルが開けません\n");
}
