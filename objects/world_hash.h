// A running 64-bit hash of the world's state, fed field by field. Doubles are hashed by their
// bits, so a drift of one unit in the last place shows. Each object class adds its own fields
// (its HashInto), the game scene adds its counters and the lists in their order.
#pragma once
#include <cstdint>
#include <cstring>

struct WorldHash {
    uint64_t m_qwValue = 1469598103934665603ull;

    void AddBytes(const void* data, size_t size) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_qwValue ^= p[i];
            m_qwValue *= 1099511628211ull;
        }
    }
    void Add(int64_t v) { AddBytes(&v, sizeof v); }
    void Add(int v) { Add((int64_t)v); }
    void Add(uint32_t v) { Add((int64_t)v); }
    void Add(uint64_t v) { AddBytes(&v, sizeof v); }
    void Add(double v) {
        uint64_t bits;
        memcpy(&bits, &v, sizeof bits);
        AddBytes(&bits, sizeof bits);
    }
};
