// The bitmap reader: every supported depth and row order, and refused or truncated files.
#include "tests/graphics/gfx_fixture.h"
#include "platform/p_bitmap.h"

using namespace gfx;

namespace {

// The caller owns the returned picture and frees it with PDib_Free; the tests expect null for a
// refused file.
PDib* Decode(const std::string& f) { return PDib_Decode(f.data(), f.size()); }

TEST(Bitmap, DepthsAndRowOrders) {
    const std::vector<uint32_t> table = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
    // The two-entry shift per row exposes a wrong row order: at x 0, row 0 holds entry 0 and row 4
    // holds entry 8 % 5 = 3.
    auto pattern = [](int x, int y) -> uint32_t { return (uint32_t)((x + 2 * y) % 5); };
    // Each channel steps differently, so swapped channels show; the largest value, at (12, 4), is
    // 0x4C1824, so no channel overflows.
    auto rgb = [](int x, int y) -> uint32_t { return (uint32_t)(x * 0x010203 + y * 0x100000); };
    struct Case { int bits; bool topDown; } cases[] = {{1, false}, {4, true}, {8, false}, {8, true}, {24, false}, {32, true}};
    for (const Case& c : cases) {
        // Width 13 forces row padding at every depth below 32 bits: 13 bytes become 16 at 8 bits,
        // 39 become 40 at 24.
        const int w = 13, h = 5;
        const bool indexed = c.bits <= 8;
        // One-bit pixels are folded to 0 or 1, the only entries left after the resize.
        auto px = [&](int x, int y) { return indexed ? pattern(x, y) % (c.bits == 1 ? 2 : 5) : rgb(x, y); };
        std::vector<uint32_t> t = table;
        if (c.bits == 1) t.resize(2);
        PDib* dib = Decode(MakeBmp(c.bits, w, h, t, px, c.topDown));
        ASSERT_NE(nullptr, dib) << c.bits;
        EXPECT_EQ(w, dib->nWidth);
        EXPECT_EQ(h, dib->nHeight);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(indexed ? table[px(x, y)] : rgb(x, y), PDib_Pixel(dib, x, y)) << c.bits << " " << x << "," << y;
        EXPECT_EQ(0u, PDib_Pixel(dib, w, 0));      // outside the picture
        PDib_Free(dib);
    }
}

TEST(Bitmap, RefusedFiles) {
    const std::string good = MakeBmp(8, 4, 4, Table(), [](int, int) { return 1u; });
    // Overwrites bytes in place, keeping the file length. Values with zero bytes need an explicit
    // length, or the string would end at the first zero.
    auto with = [&](size_t at, std::string bytes) {
        std::string f = good;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    const std::string cases[] = {
        good.substr(0, good.size() - 1),                 // last row cut short
        with(0, "XM"),                                   // no signature
        with(30, std::string("\x01\0\0\0", 4)),          // compressed
        with(28, std::string("\x10\0", 2)),              // 16 bits per pixel
        with(18, std::string("\0\0\0\0", 4)),            // zero width
        with(18, std::string("\0\0\x01\0", 4)),          // 65536 wide
        with(46, std::string("\0\x02\0\0", 4)),          // 512 colours
        with(10, std::string("\xff\xff\0\0", 4)),        // pixels past the end
        good.substr(0, 20),
    };
    for (const std::string& f : cases) EXPECT_EQ(nullptr, Decode(f));
    EXPECT_EQ(nullptr, PDib_Decode(nullptr, 0));
    // The unedited file must decode, or the refusals above would prove nothing.
    PDib* dib = Decode(good);
    ASSERT_NE(nullptr, dib);
    PDib_Free(dib);
}

}  // namespace
