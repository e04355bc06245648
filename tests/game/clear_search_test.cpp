// Finds a clear script (tests/game/clear_scripts.h) for a built-in stage whose script no longer
// clears it or that has none: a beam search over the headless logic step, every candidate played
// from the stage's start as the script player plays it. It runs on request only:
//   GAME_CLEAR_STAGE=通常2-2 [GAME_CLEAR_WAYPOINTS="col row ..."] tests_game
//       --gtest_also_run_disabled_tests --gtest_filter='ClearSearch.*'
// and prints the script. Waypoints are stage cells the player passes on its way, in order (a key
// before the bridge it lays); without them it heads for the nearest goal through open cells.
#include "tests/game/clear_scripts.h"
#include "scenes/play_globals.h"
#include "stage/stage_file.h"
#include "platform/p_file.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <sstream>

using namespace harness;
using namespace gametest;

namespace {

// Grows lists of choices round by round: the test loads the stage once, tries each choice after
// every kept list, and has Search::Play run the whole list from the start. The outcome is scored
// against distance fields computed beforehand, one result is kept per key, and the best lists go
// into the next round. All runs share the global stage, pad, player and character list, so they
// must follow one another. The first clear is turned into script text by Encode and ends the test.
constexpr int kChunk = 6;         // frames a choice holds
constexpr int kBeam = 16;         // choices kept each round
constexpr int kRounds = 400;
// Lists store indexes into this table, not pad words. Directions sit in a word's low 16 bits,
// buttons in its high 16.
const int32_t kChoices[] = {PAD_RIGHT, PAD_RIGHT | kScriptJump, PAD_LEFT, PAD_LEFT | kScriptJump, 0, kScriptJump};

struct Outcome {
    bool cleared = false, dead = false;
    int frames = 0, reached = 0, cell = 0;
    long long key = 0;
};

struct Search {
    GameScene* scene;
    std::vector<std::pair<int, int>> waypoints;
    // Holds one field more than there are waypoints, so Outcome::reached is a valid index even
    // after the last waypoint.
    std::vector<std::vector<int>> distances;   // per waypoint, then the goal: steps through open cells
    int width = 0, height = 0;

    // Takes the cell under the centre of the player's box, as column plus row times width: column
    // 3, row 2 at width 64 gives 131. Clamping keeps a player outside the stage on a valid index
    // into the distance fields.
    int PlayerCell() const {
        int c = (int)(g_Player.m_dX + g_Player.m_nBoxWidth / 2) / CELL_PIXELS - scene->m_ScrollX.m_nMargin;
        int r = (int)(g_Player.m_dY + g_Player.m_nBoxHeight / 2) / CELL_PIXELS - 10;
        return std::clamp(c, 0, width - 1) + std::clamp(r, 0, height - 1) * width;
    }

    // A breadth-first flood outward from the target cell, or from all goal items at once when
    // target is negative. Cells it can't reach keep 1 << 20, which ranks them behind reachable
    // ones.
    std::vector<int> Distances(int target) const {
        std::vector<int> d((size_t)(width * height), 1 << 20);
        std::deque<int> open;
        for (int i = 0; i < width * height; ++i) {
            const ItemRecord& item = CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, i % width, i / width)).m_Item;
            if (target >= 0 ? i == target : item.m_nGraphic != 0 && item.m_nStageClear >= 0 && item.m_nStageClear <= 9)
                d[(size_t)i] = 0, open.push_back(i);
        }
        while (!open.empty()) {
            const int i = open.front();
            open.pop_front();
            const int c = i % width, r = i / width;
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& s : steps) {
                const int nc = c + s[0], nr = r + s[1], n = nc + nr * width;
                if (nc < 0 || nr < 0 || nc >= width || nr >= height || d[(size_t)n] <= d[(size_t)i] + 1) continue;
                const BlockRecord& b = CheckedCellAt(g_StageCells, CellIndex(&g_StageHeader, nc, nr)).m_Block;
                // A block with an appear flag counts as open, because a switch may change it
                // during play.
                if (b.m_nGraphic && b.m_nHitType != BLOCKHIT_NONE && b.m_nAppearFlag == 0) continue;
                d[(size_t)n] = d[(size_t)i] + 1;
                open.push_back(n);
            }
        }
        return d;
    }

    // Plays the choices from the stage's start as ScriptPlayer plays a script.
    Outcome Play(const std::vector<uint8_t>& choices) {
        // Every run starts from the same lives, pad and stage, so that outcomes depend on the
        // choices alone.
        g_nLives = 3;
        memset(&g_Pad, 0, sizeof g_Pad);
        scene->SetStage(g_StageHeader, g_StageCells, &g_lpEnemyList, g_Items);
        scene->m_nState = GAMESTATE_PLAY;
        Outcome o;
        bool pressed = false;
        size_t frame = 0;
        const size_t frames = choices.size() * kChunk;
        while (frame < frames && !o.dead && !o.cleared) {
            int32_t word;
            if (scene->m_nState == GAMESTATE_MESSAGE) {
                // Message frames don't advance the frame counter, so they use up no part of the
                // script.
                word = pressed ? 0 : kScriptJump;
                pressed = !pressed;
            } else {
                // Frames 0 to 5 read the first choice, frames 6 to 11 the second.
                word = kChoices[choices[frame++ / kChunk]];
            }
            g_Pad.m_wDir = (uint16_t)(word & 0xFFFF);
            g_Pad.m_wButton = (uint16_t)((uint32_t)word >> 16);
            if (scene->m_nState == GAMESTATE_MESSAGE) scene->StateMessage();
            else scene->StatePlay();
            o.cleared = scene->m_nState == GAMESTATE_RESULT;
            // Any state other than play, message or result also ends the run as a failure.
            o.dead = g_Player.m_bDead || (!o.cleared && scene->m_nState != GAMESTATE_PLAY &&
                                          scene->m_nState != GAMESTATE_MESSAGE);
            const int cell = PlayerCell();
            // Checked after every step, so merely passing through a cell counts, but only for the
            // next waypoint in order.
            while (o.reached < (int)waypoints.size() &&
                   cell == waypoints[(size_t)o.reached].first + waypoints[(size_t)o.reached].second * width)
                ++o.reached;
        }
        o.frames = (int)frame;
        o.cell = PlayerCell();
        // Where the player and the solid characters stand: a wait for a lift is a choice of its own.
        o.key = (long long)o.cell * 64 + o.reached * 2 + g_Player.m_bAirborne;
        // Positions are cut to 16 pixels, so a lift at x 100 and one at 110 give the same key and
        // compete for one place.
        for (const Enemy& e : *g_lpEnemyList)
            if (e.m_Record.m_nBlockMode == 1) o.key = o.key * 1000003 + (long long)(e.m_dX / 16) * 1009 + (long long)(e.m_dY / 16);
        return o;
    }
};

// Joins equal neighbouring frames into runs: choices 0, 0, 1 with 14 frames give "R12 RJ2".
std::string Encode(const std::vector<uint8_t>& choices, int frames) {
    std::vector<int32_t> words;
    for (uint8_t c : choices) words.insert(words.end(), kChunk, kChoices[c]);
    // A clear can come in the middle of a choice; the frames after it are dropped.
    words.resize((size_t)frames);
    std::string out;
    for (size_t i = 0; i < words.size();) {
        size_t j = i;
        while (j < words.size() && words[j] == words[i]) ++j;
        std::string keys = (words[i] & PAD_RIGHT) ? "R" : (words[i] & PAD_LEFT) ? "L" : "";
        if (words[i] & kScriptJump) keys += "J";
        out += (out.empty() ? "" : " ") + (keys.empty() ? std::string("N") : keys) + std::to_string(j - i);
        i = j;
    }
    return out;
}

}  // namespace

TEST(ClearSearch, DISABLED_FindsAClearScript) {
    const char* stage = getenv("GAME_CLEAR_STAGE");
    ASSERT_NE(nullptr, stage) << "name the stage in GAME_CLEAR_STAGE";
    EnterGameDir();
    char path[260];
    ASSERT_TRUE(PText_Utf8ToSjis(("data\\" + std::string(stage) + ".stg3k450").c_str(), path, sizeof path));
    ASSERT_EQ(1, ReadStageFile(&g_StageHeader, g_StageCells, g_PaletteCells, g_szBlockNames, g_szCharacterNames,
                               g_szItemNames, nullptr, path, g_UndoCells, false))
        << stage;
    auto scene = std::make_unique<GameScene>();
    g_lpGameScene = scene.get();
    // Declared after scene, so it runs first on every return, failed assertions included: the list
    // is deleted and the globals cleared while the scene still exists.
    struct Release {
        ~Release() {
            g_lpGameScene = nullptr;
            delete g_lpEnemyList;
            g_lpEnemyList = nullptr;
        }
    } release;
    scene->m_nFps = 60;
    g_nPlayMode = PLAYMODE_EDIT;
    g_nStage = 1;
    Search search{scene.get()};
    search.width = g_StageHeader.m_nWidth;
    search.height = g_StageHeader.m_nHeight;
    if (const char* w = getenv("GAME_CLEAR_WAYPOINTS")) {
        std::istringstream in(w);
        int c, r;
        while (in >> c >> r) search.waypoints.push_back({c, r});
    }
    for (const auto& w : search.waypoints) search.distances.push_back(search.Distances(w.first + w.second * search.width));
    search.distances.push_back(search.Distances(-1));

    // One empty list, so that the first round tries each choice alone.
    std::vector<std::vector<uint8_t>> beam{{}};
    for (int round = 0; round < kRounds && !beam.empty(); ++round) {
        std::map<long long, std::pair<double, std::vector<uint8_t>>> next;
        for (const auto& choices : beam)
            for (uint8_t c = 0; c < sizeof kChoices / sizeof kChoices[0]; ++c) {
                std::vector<uint8_t> tried = choices;
                tried.push_back(c);
                const Outcome o = search.Play(tried);
                if (o.cleared) {
                    printf("    {\"%s\", \"%s\"},\n", stage, Encode(tried, o.frames).c_str());
                    return;
                }
                if (o.dead) continue;
                // A waypoint outweighs 10000 cells of distance. One reached, 12 cells to go and 30
                // choices score 100000 - 120 - 0.3 = 99879.7.
                const double score = o.reached * 1e5 - search.distances[(size_t)o.reached][(size_t)o.cell] * 10.0 -
                                     (double)tried.size() * 0.01;
                auto found = next.find(o.key);
                if (found == next.end() || found->second.first < score) next[o.key] = {score, tried};
            }
        std::vector<std::pair<double, std::vector<uint8_t>>> ranked;
        for (auto& kv : next) ranked.push_back(std::move(kv.second));
        // Equal scores stay in the map's key order, which keeps the selection repeatable.
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        beam.clear();
        for (size_t i = 0; i < ranked.size() && (int)i < kBeam; ++i) beam.push_back(std::move(ranked[i].second));
    }
    // Reached when every candidate died or after 400 rounds, which is 2400 play frames.
    FAIL() << "no clear found for " << stage << "; waypoints may lead it past where it stops";
}
