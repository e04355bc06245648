// The object list against a plain model: order, stable addresses, lookups by serial id (a serial
// given twice is found as its first holder until that one goes), reuse of freed slots.
#include "objects/object_lists.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <vector>

namespace {
struct Thing {
    int m_nSerial = 0;
    int m_nValue = 0;
    static int s_nAlive;
    Thing() { ++s_nAlive; }
    Thing(const Thing& o) : m_nSerial(o.m_nSerial), m_nValue(o.m_nValue) { ++s_nAlive; }
    ~Thing() { --s_nAlive; }
};
int Thing::s_nAlive = 0;

// The model: the elements in order, each with its address in the list under test.
struct Entry {
    int serial, value;
    Thing* stored;
};
}  // namespace

TEST(ObjectList, MatchesAPlainListThroughRandomPushesAndErasures) {
    uint32_t state = 12345;
    auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    {
        ObjectList<Thing> list;
        std::list<Entry> model;
        // A serial's first holder still in the list, as the lookup must find it.
        auto firstHolder = [&](int serial, const std::map<int, Thing*>& owners) {
            auto it = owners.find(serial);
            return it == owners.end() ? nullptr : it->second;
        };
        std::map<int, Thing*> owners;
        int value = 0;
        for (int round = 0; round < 20000; ++round) {
            const uint32_t op = next(100);
            if (op < 55 || model.empty()) {
                Thing t;
                // Mostly new serials, sometimes one already given (also one of a live element).
                t.m_nSerial = next(10) == 0 ? (int)next(64) : 1000 + round;
                t.m_nValue = value++;
                Thing* stored = list.PushBack(t);
                model.push_back({t.m_nSerial, t.m_nValue, stored});
                owners.emplace(t.m_nSerial, stored);
            } else {
                auto it = model.begin();
                std::advance(it, (long)next((uint32_t)model.size()));
                if (op < 75) list.Erase(it->stored);
                else if (op < 90) list.Erase(list.Find(it->stored));
                else {
                    it = std::prev(model.end());
                    list.PopBack();
                }
                if (firstHolder(it->serial, owners) == it->stored) owners.erase(it->serial);
                model.erase(it);
            }
            if (round % 97 == 0) {
                // Order, values and addresses, both ways along the list.
                ASSERT_EQ(model.size(), list.size());
                auto m = model.begin();
                for (Thing& t : list) {
                    ASSERT_EQ(m->stored, &t);
                    ASSERT_EQ(m->value, t.m_nValue);
                    ++m;
                }
                auto back = list.end();
                for (auto r = model.rbegin(); r != model.rend(); ++r) ASSERT_EQ(r->stored, &*--back);
                for (int serial = 0; serial < 64; ++serial)
                    ASSERT_EQ(firstHolder(serial, owners), list.FindSerial(serial)) << serial;
                for (const Entry& e : model) ASSERT_EQ(firstHolder(e.serial, owners), list.FindSerial(e.serial));
                ASSERT_EQ((int)model.size(), Thing::s_nAlive);
            }
        }
        list.Clear();
        EXPECT_EQ(0u, list.size());
        EXPECT_EQ(0, Thing::s_nAlive);
        EXPECT_EQ(nullptr, list.FindSerial(1000));
        // A cleared list takes new elements into the slots it has.
        Thing t;
        t.m_nSerial = 7;
        Thing* stored = list.PushBack(t);
        EXPECT_EQ(stored, list.FindSerial(7));
        EXPECT_EQ(stored, &*list.begin());
    }
    EXPECT_EQ(0, Thing::s_nAlive);
}
