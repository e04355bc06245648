// Small hand-made sound files for the sound tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

// Low byte first, as RIFF files store numbers; bits above the lowest 16 are dropped.
inline void Put16(std::string& s, uint32_t v) {
    s.push_back((char)(v & 0xFF));
    s.push_back((char)((v >> 8) & 0xFF));
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
// High byte first, as MIDI files store numbers: 480 in two bytes becomes 01 E0.
inline void PutBe(std::string& s, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s.push_back((char)((v >> (8 * i)) & 0xFF));
}

// The defaults describe plain 16-bit mono PCM, so a test sets just the fields it is about.
struct WaveSpec {
    uint32_t fmtSize = 16;
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    std::string data;           // the PCM bytes
    uint32_t claimExtra = 0;    // bytes the data chunk claims beyond what it holds
    bool junkChunk = false;     // an unknown chunk before "fmt "
};

inline std::string MakeWave(const WaveSpec& w) {
    std::string body = "WAVE";
    if (w.junkChunk) {
        body += "LIST";
        // The size says 3 though 4 bytes follow: RIFF pads an odd chunk to an even length without
        // counting the pad byte, and a reader must skip it to find "fmt ".
        Put32(body, 3);
        body += std::string("abc") + '\0';
    }
    body += "fmt ";
    Put32(body, w.fmtSize);
    std::string fmt;
    Put16(fmt, w.tag);
    Put16(fmt, w.channels);
    Put32(fmt, w.rate);
    // Bytes per second, then bytes per sample frame: 44100 Hz mono at 16 bits gives 88200 and 2.
    Put32(fmt, w.rate * w.channels * (w.bits / 8));
    Put16(fmt, (uint32_t)w.channels * (w.bits / 8));
    Put16(fmt, w.bits);
    // A size above 16 pads the format with zeros, a smaller one cuts fields off its end.
    fmt.resize(w.fmtSize, '\0');
    body += fmt;
    body += "data";
    // Only this size can overstate; the RIFF size below counts the bytes really present.
    Put32(body, (uint32_t)w.data.size() + w.claimExtra);
    body += w.data;
    std::string out = "RIFF";
    Put32(out, (uint32_t)body.size());
    return out + body;
}

// 16-bit mono samples as PCM bytes.
inline std::string Pcm16(const std::vector<int16_t>& samples) {
    std::string s;
    for (int16_t v : samples) Put16(s, (uint16_t)v);
    return s;
}

// Standard MIDI file pieces.
inline std::string VarLen(uint32_t v) {
    std::string out;
    uint8_t buf[5];
    int n = 0;
    // The lowest seven bits go in first, without the continuation bit, and the buffer is emptied
    // backwards. 480 is stored as 60 83 and comes out as 83 60.
    buf[n++] = v & 0x7F;
    while (v >>= 7) buf[n++] = (uint8_t)(0x80 | (v & 0x7F));
    while (n) out.push_back((char)buf[--n]);
    return out;
}
inline std::string Track(const std::string& events) {
    std::string s = "MTrk";
    PutBe(s, (uint32_t)events.size(), 4);
    return s + events;
}
inline std::string Smf(int format, int division, const std::vector<std::string>& tracks) {
    std::string s = "MThd";
    PutBe(s, 6, 4);
    PutBe(s, (uint32_t)format, 2);
    PutBe(s, (uint32_t)tracks.size(), 2);
    PutBe(s, (uint32_t)division, 2);
    for (const std::string& t : tracks) s += Track(t);
    return s;
}
// Takes int so that values above 0x7F need no cast, and keeps zero bytes, which a string literal
// would end at.
inline std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s.push_back((char)v);
    return s;
}

}  // namespace soundtest
