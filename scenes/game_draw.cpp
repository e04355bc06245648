// Drawing the game scene: the play picture with the end of vanish animations and the player's
// death, the still picture of the other states, background, map layers, status line, time,
// message above the player, carried icons, the sight mask and the palette animation.
#include "scenes/game_broadphase.h"
#include "scenes/game_scene.h"
#include "scenes/play_globals.h"
#include "shell/bitmap_list.h"
#include "shell/paths.h"
#include "shell/settings.h"
#include "shell/timing.h"
#include "shell/trace.h"
#include "graphics/dd.h"
#include "sound/ds.h"
#include "stage/records.h"
#include <cstring>

namespace {
// Paints one picture into the back buffer from back to front, so the order of calls in DrawScene
// decides what covers what. The play picture also changes the game: it steps animations, erases
// characters whose vanish animation has ended, and turns the player's finished death into a new
// attempt or game over. The still picture does none of that, though the icon blink, message timer
// and palette counters advance in both. Positions come from the two scroll axes and from each
// object's screen rectangle, which must be updated before it is drawn or used as an anchor.
int Trunc(double v) { return (int)v; }
SD* Back() { return &g_BackBuffer; }
// Program-lifetime counters of the carried icons' blink and the palette animation.
int s_nIconCounter = 0;
int s_nPaletteCounter = 0;
int s_nPalettePhase = 0;
const int kFlightIcons = 5;
}

void GameScene::DrawBackground() {
    SD* bg = &g_SD[BMP_BACKGROUND];
    const int bw = bg->nWidth, bh = bg->nHeight;
    // A missing bitmap has no size; leaving here also keeps the remainders below from dividing by
    // 0.
    if (bw <= 0 || bh <= 0) return;
    const int px = Trunc(m_ScrollX.m_dPos) - m_ScrollX.m_nMargin * 32;
    const int py = Trunc(m_ScrollY.m_dPos) - m_ScrollY.m_nMargin * 32;
    // The remainder of a negative number is negative in C++, hence the second step: px = -10 with
    // a width of 640 gives 630.
    const int sx0 = ((px % bw) + bw) % bw, sy0 = ((py % bh) + bh) % bh;
    int y = 0;
    for (int row = 0; row < 1000 && y < 480; ++row) {
        // Only the first row and column start inside the bitmap; the rest begin at 0. With sx0 =
        // 100 and a width of 640, the first tile covers 540 pixels and the second starts there.
        const int sy = row == 0 ? sy0 : 0, h = bh - sy;
        int x = 0;
        for (int col = 0; col < 1000 && x < 640; ++col) {
            const int sx = col == 0 ? sx0 : 0, w = bw - sx;
            DDBltFast(Back(), x, y, w, h, bg, sx, sy, BLT_COPY);
            x += w;
        }
        y += h;
    }
}

void GameScene::DrawMapLayer(int layer) {
    const int cx = Trunc(m_ScrollX.m_dPos), cy = Trunc(m_ScrollY.m_dPos);
    // Splits the position into a cell and the pixels hidden of it: 1000 gives column 31 and an
    // offset of 8. That offset is why 21 columns and 16 rows are walked, one more than fit the
    // screen.
    const int c0 = cx >> 5, r0 = cy >> 5, fx = cx & 31, fy = cy & 31;
    SD* blocks = &g_SD[BMP_BLOCK];
    DDBeginSpriteBatch(0);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 21; ++i) {
            const int column = c0 + i, row = r0 + j;
            // Must come before CellIndex, where a column outside the map would name a cell of a
            // neighbouring row.
            if (column < 0 || row < 0 || column >= m_ScrollX.m_nMapCells || row >= m_ScrollY.m_nMapCells) continue;
            const BlockRecord& cell = *MapCell(CellIndex(column, row));
            const int g = cell.m_nGraphic;
            if (g <= 0 || cell.m_nDrawLayer != layer || !IsSwitchOn(cell.m_dwSwitchMask) || cell.m_bTransparent) continue;
            // The sheet is filled downwards, 13 graphics to a column: graphic 30 lies at x = 64, y
            // = 128. Graphic 0 stands for an empty cell and is skipped above.
            DDBltFast(Back(), i * 32 - fx, j * 32 - fy, 32, 32, blocks, (g / 13) * 32, (g % 13) * 32, BLT_TRANSMIT);
        }
    DDEndSpriteBatch();
}

void GameScene::DrawItems(int still) {
    DDBeginSpriteBatch(0);
    for (Item& item : g_Items) {
        if (item.m_Record.m_nTransparent != 0 || item.m_bTaken) continue;
        // The play picture relies on the m_bOnScreen flag instead of the switch.
        if (still ? !IsSwitchOn(item.m_dwSwitchMask) : !item.m_bOnScreen) continue;
        item.UpdateScreenRect();
        item.Draw(Back(), still);
    }
    DDEndSpriteBatch();
}

void GameScene::DrawShots(int still) {
    DDBeginSpriteBatch(0);
    for (Shot& shot : m_lpEnemyShots) {
        if (!shot.IsOnScreen()) continue;
        shot.UpdateScreenRect();
        shot.Draw(Back(), still);
    }
    DDEndSpriteBatch();
    // The player's list may not exist, while the enemy shots are always walked.
    if (!g_Player.m_lpShotList) return;
    DDBeginSpriteBatch(0);
    for (Shot& shot : *g_Player.m_lpShotList) {
        // Shots without m_bNormal disappear from the picture as soon as the player is dead; normal
        // ones stay visible.
        if (!shot.IsOnScreen() || (!shot.m_bNormal && g_Player.m_bDead)) continue;
        shot.UpdateScreenRect();
        shot.Draw(Back(), still);
    }
    DDEndSpriteBatch();
}

void GameScene::DrawCarriedItemIcons(int layer) {
    // DrawScene calls this once per layer, so the counter rises by two a picture. A cycle is 95
    // calls: 63 without icons, 16 with the first image and 16 with the second.
    ++s_nIconCounter;
    if (s_nIconCounter <= 63) return;
    SD* sheet = &g_SD[BMP_ITEM];
    DDBeginSpriteBatch(0);
    for (Enemy& e : *g_lpEnemyList) {
        const Item& item = e.m_DefeatItem;
        const int g = item.m_Record.m_nGraphic;
        if (!e.m_bOnScreen || (e.m_Record.m_nDrawLayer == 0) != (layer == 0) || e.m_bHidden || e.m_bTransparent) continue;
        if (g <= 0 || item.m_Record.m_nTransparent != 0 || !IsSwitchOn(item.m_dwSwitchMask)) continue;
        // Icons are 16 pixels wide with the two blink images side by side: graphic 15 is taken
        // from x = 288 at counts 64 to 79 and from 304 at 80 to 95, with y = 32.
        const int sx = (g / 13 + 8) * 32 + ((s_nIconCounter - 64) / 16) * 16;
        // Centred on the character and raised above it, using the rectangle left by
        // DrawCharacterLayer, which therefore runs first for the same layer.
        DDBltFast(Back(), e.m_ScreenRect.m_nLeft + e.m_nDrawWidth / 2 - item.m_nDrawWidth / 4,
                  e.m_ScreenRect.m_nTop - item.m_nDrawHeight / 2, 16, 16, sheet, sx, (g % 13) * 16, BLT_TRANSMIT);
    }
    DDEndSpriteBatch();
    if (s_nIconCounter >= 95) s_nIconCounter = 0;
}

void GameScene::DrawStatusLine() {
    SD* font10 = &g_SD[BMP_FONT10];
    SD* font16 = &g_SD[BMP_FONT16];
    SD* acc = &g_SD[BMP_ACCESSORY];
    DDDrawWindow(Back(), 1, 1, 638, 20, &g_SD[BMP_WINDOW], 1, 31);
    if (g_nPlayMode == PLAYMODE_NORMAL) {
        DDDrawTextF(Back(), 8, 1, 10, 10, font10, "^ﾜｰﾙﾄﾞ@ %d", g_nWorld);
        DDDrawTextF(Back(), 8, 11, 10, 10, font10, "^ｽﾃｰｼﾞ@ %d", g_nStage);
    } else {
        DDDrawTextF(Back(), 8, 3, 16, 16, font16, "^ｽﾃｰｼﾞ@ %d", g_nStage);
    }
    if (g_nPlayMode == PLAYMODE_EDIT && !g_bTestPlay) {
        DDDrawTextF(Back(), 152, 1, 10, 10, font10, "^ｽｺｱ@ %dP", g_nScore);
        DDDrawTextF(Back(), 152, 11, 10, 10, font10, "^ﾊｲｽｺｱ@ %dP", g_FileState.m_nSeriesBest);
    } else {
        DDDrawTextF(Back(), 152, 3, 16, 16, font16, "^ｽｺｱ@ %dP", g_nScore);
    }
    DDBltFast(Back(), 296, 3, 16, 16, acc, 112, 32, BLT_TRANSMIT);
    DDDrawTextF(Back(), 312, 3, 16, 16, font16, "%d/%d", m_nCollected, m_nCollectTotal);
    DDDrawText(Back(), 456, 3, 16, 16, font16, "HP");
    DDBltFast(Back(), 488, 3, 50, 16, acc, 0, 64, BLT_TRANSMIT);
    const int max = g_Player.m_Record.m_nHP;
    // A maximum of 0 lies outside the parameter's range: an empty gauge.
    const int w = max > 0 ? g_Player.m_nHp * 50 / max : 0;
    // The gauge is 50 pixels long and changes its strip when short: 40 of 100 HP gives 20 pixels
    // from row 80, 30 of 100 gives 15 from row 96.
    DDBltFast(Back(), 488, 3, w, 16, acc, 0, w > 16 ? 80 : 96, BLT_TRANSMIT);
    // A maximum of 255 shows the gauge without its number.
    if (max != 255) DDDrawTextF(Back(), 488, 6, 10, 10, font10, "%d", g_Player.m_nHp);
    const int flight = g_Player.m_Record.m_nFlight;
    if (flight >= 0 && flight < kFlightIcons) DDBltFast(Back(), 554, 3, 16, 16, acc, flight * 16, 32, BLT_TRANSMIT);
    DDBltFast(Back(), 586, 3, 16, 16, acc, 96, 0, BLT_TRANSMIT);
    DDDrawTextF(Back(), 602, 3, 16, 16, font16, "%d", g_nLives);
}

void GameScene::DrawTime(int countSound) {
    if (m_nTime == TIME_UNLIMITED) return;
    DDDrawNumber(Back(), 272, 24, 32, 32, &g_SD[BMP_FONTSP], 192, 288, BLT_TRANSMIT, m_nTime, 3, 1);
    // Only while playing: the frame in which a lost attempt rebuilds the world (the card is next)
    // has a counter that was reset, not a second that passed.
    if (m_nTime >= 1 && m_nTime <= 20 && countSound && m_nState == GAMESTATE_PLAY && CountFrame(2, 0))
        DSPlay(SE_COUNT);
}

void GameScene::DrawPlayerMessage() {
    // The timer counts pictures, not time, and runs even for an empty text. SetMessage sets it
    // back to 0, which gives a new message 120 pictures.
    if (m_nMessageTimer >= 120) return;
    if (m_szMessage[0]) {
        // Centred over the player: a left edge of 300, a draw width of 32 and a message width of
        // 100 give 266. The rectangle is the one from the player's last update.
        const int x = g_Player.m_ScreenRect.m_nLeft + g_Player.m_nDrawWidth / 2 - m_nMessageWidth / 2;
        const int y = g_Player.m_ScreenRect.m_nTop - m_nMessageHeight - 3;
        DDDrawWindow(Back(), x, y, m_nMessageWidth, m_nMessageHeight, &g_SD[BMP_WINDOW], 1, 31);
        g_Font.Draw(Back(), x + 1, y + 1, m_szMessage, 0);
    }
    ++m_nMessageTimer;
}

void GameScene::SetMessage(const char* text, int queue) {
    char copy[GAME_MESSAGE_SIZE];
    size_t n = 0;
    // Copied up to the buffer's end without splitting a double-byte character, without CRs.
    for (size_t i = 0; text && text[i] && n + 1 < sizeof copy; ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (c == '\r') continue;
        if (IsSjisLead(c)) {
            // A lead byte without its second half, or without room for both and the final 0, ends
            // the text before it.
            if (!text[i + 1] || n + 2 >= sizeof copy) break;
            // Copies the lead byte and steps on, so the line below adds the second byte without
            // testing it as a character of its own.
            copy[n++] = text[i++];
        }
        copy[n++] = text[i];
    }
    copy[n] = 0;
    int w = 0, h = 0;
    if (g_Font.m_nCellWidth != 0) g_Font.GetFixedExtent(copy, &w, &h);
    else g_Font.GetTextExtent(copy, &w, &h);
    // One pixel more each way, because the text is drawn one pixel in from the window's corner.
    ++w;
    ++h;
    // A queued message is only stored; the one on display and its timer stay as they are.
    if (queue) {
        GameMessage m{};
        memcpy(m.m_szText, copy, n + 1);
        m.m_nTextWidth = w;
        m.m_nTextHeight = h;
        m_Messages.push_back(m);
        return;
    }
    memcpy(m_szMessage, copy, n + 1);
    m_nMessageWidth = w;
    m_nMessageHeight = h;
    m_nMessageTimer = 0;
}

void GameScene::DrawHintLine(int still) {
    const char* text = nullptr;
    // The replay hint goes before the test play hint, and is left out of still pictures.
    if (g_nPlayMode == PLAYMODE_REPLAY && !still) text = "^ｽﾍﾟｰｽｷｰ@ﾃﾞ^ﾀｲﾄﾙ@ｶﾞﾒﾝﾍﾓﾄﾞﾙ";
    else if (g_bTestPlay) text = "^ｽﾍﾟｰｽｷｰ@ﾃﾞ^ｴﾃﾞｨｯﾄ@ｶﾞﾒﾝﾍﾓﾄﾞﾙ";
    if (text) DDDrawText(Back(), 144, 456, 16, 16, &g_SD[BMP_FONT16], text);
}

void GameScene::AnimatePalette() {
    // Only an 8-bit screen has a palette whose colours can be cycled.
    if (lpDTCon || !lpDDCon || g_nDDBpp != 8) return;
    if (++s_nPaletteCounter >= 6) {
        s_nPaletteCounter = 0;
        s_nPalettePhase = (s_nPalettePhase + 1) % 8;
    }
    // Six groups of eight colours, 192 to 239, each turn within themselves. The phase moves on
    // every sixth call, so a full turn takes 48 calls.
    for (int first = 192; first < 240; first += 8)
        DDRotatePalette(g_Palette, first, first + 7, s_nPalettePhase, 0, g_BasePalette);
    DDSetPaletteEntries(192, 48);
}

void GameScene::DrawPlayerPass() {
    Player& p = g_Player;
    p.UpdateScreenRect();
    if (!p.m_bDead) {
        p.Draw(Back(), 0);
        p.DrawHpBar(Back());
        return;
    }
    // A result of 0 means the vanish animation is still running, and the state stays as it is.
    if (!p.DrawVanish(Back(), 0)) return;
    // In a replay the left side settles the test, so TakeLife is not called and no life is used
    // up.
    if (g_nPlayMode == PLAYMODE_REPLAY || TakeLife()) {
        // Rebuilds the world in the middle of a picture. What DrawScene draws next is already the
        // new stage, so nothing there may hold on to characters or items from before this call.
        SetStage(g_StageHeader, g_StageCells, &g_lpEnemyList, g_Items);
        m_nSubState = 0;
        m_nState = GAMESTATE_INTRO;
    } else {
        m_nSubState = 0;
        m_nState = GAMESTATE_GAMEOVER;
    }
}

// Only a dead character can give a result other than 0, which tells DrawCharacterLayer to erase
// it.
int GameScene::DrawCharacter(Enemy* e) {
    if (e->m_bDead) {
        e->UpdateScreenRect();
        return e->DrawVanish(Back(), 0);
    }
    if (!e->m_bOnScreen) {
        // An active character off the screen still steps its animation, so it does not stand still
        // until it is seen again; an inactive one does.
        if (e->IsActive(m_dwGroupMask)) {
            e->UpdateScreenRect();
            StepAnim(&e->m_Anim);
        }
        return 0;
    }
    e->UpdateScreenRect();
    // An invisible character keeps its animation running and still shows its HP bar.
    if (e->m_bTransparent) {
        StepAnim(&e->m_Anim);
        e->DrawHpBar(Back());
        return 0;
    }
    e->Draw(Back(), 0);
    e->DrawHpBar(Back());
    return 0;
}

void GameScene::DrawCharacterStill(Enemy* e) {
    if (e->m_bHidden || e->m_bTransparent || !IsSwitchOn(e->m_dwSwitchMask) || !e->IsOnScreen()) return;
    if (e->m_bDead) {
        // The result is ignored, so a still picture erases nobody.
        e->DrawVanish(Back(), 1);
        return;
    }
    e->Draw(Back(), 1);
    e->DrawHpBar(Back());
}

void GameScene::DrawCharacterLayer(int layer, int still) {
    EnemyList& list = *g_lpEnemyList;
    const bool broad = IsBroadPhaseOn();
    for (auto it = list.begin(); it != list.end();) {
        // A character at rest is off screen and does not wake: it shows and moves nothing (the
        // reference reads it).
        if (!still && broad && (list.Mark(it) & PASSMARK_RESTING)) {
            ++it;
            continue;
        }
        Enemy& e = *it;
        // Layers are only told apart as 0 and not 0, so a character with any other layer number
        // belongs to the front pass.
        if ((e.m_Record.m_nDrawLayer == 0) != (layer == 0)) {
            ++it;
            continue;
        }
        if (still) {
            DrawCharacterStill(&e);
            ++it;
        } else if (DrawCharacter(&e)) {
            // The team list holds a pointer to the character, so it is taken out there before
            // Erase ends the object's life. Erase then supplies the iterator to go on with, as the
            // old one is no longer valid.
            CheckedAt(m_TeamCharacters, e.m_nTeam).Remove(&e);
            it = list.Erase(it);
        } else {
            ++it;
        }
    }
}

void GameScene::DrawPlayerStill() {
    Player& p = g_Player;
    if (p.m_bDead) return;
    p.UpdateScreenRect();
    p.Draw(Back(), 1);
    p.DrawHpBar(Back());
}

void GameScene::DrawScene(int still, int freeze, int countSound) {
    DrawBackground();
    // With this setting a pause shows the bare background, and the message timer and palette stand
    // still too.
    if (still && m_nState == GAMESTATE_PAUSE && g_Construction.m_bPauseHide) return;
    DrawMapLayer(0);
    const bool playerFirst = g_Player.m_Record.m_nDrawLayer == 0;
    auto drawPlayer = [this, still]() {
        if (still) DrawPlayerStill();
        else DrawPlayerPass();
    };
    if (playerFirst) drawPlayer();
    DrawItems(still);
    DrawCharacterLayer(0, still);
    DrawCarriedItemIcons(0);
    // Shots follow the freeze argument, not the kind of picture, so they can be held in a play
    // picture as well.
    DrawShots(freeze);
    DrawMapLayer(1);
    if (!playerFirst) drawPlayer();
    DrawCharacterLayer(1, still);
    DrawCarriedItemIcons(1);
    // Laid over map and characters but before the status line, time and messages, which stay
    // readable.
    g_Player.DrawViewMask(Back());
    DrawStatusLine();
    DrawTime(countSound);
    DrawPlayerMessage();
    if (!still && m_nCounter < START_BANNER_FRAMES) {
        ++m_nCounter;
        DDBltFast(Back(), 288, 224, 64, 32, &g_SD[BMP_FONTSP], 192, 160, BLT_TRANSMIT);
    }
    DrawHintLine(still);
    AnimatePalette();
}

void GameScene::DrawPlay(int freeze, int countSound) { DrawScene(0, freeze, countSound); }

// The other states' picture: nothing advances or ends, items are drawn by their switch alone,
// no start banner.
void GameScene::DrawStill(int freeze, int countSound) { DrawScene(1, freeze, countSound); }

int GameScene::CreateSurfaces(SD* surfaces, const int* bitmaps, int count, const SystemIni* ini) {
    for (int k = 0; k < count; ++k) {
        // The list holds bitmap numbers, and surfaces is indexed by that number, not by the place
        // in the list. Numbers out of range are skipped.
        const int i = bitmaps[k];
        if (i < 0 || i >= BITMAP_COUNT) continue;
        const BitmapInfo& b = g_BitmapList[i];
        // Released first, so the same bitmap can be made again.
        DDReleaseSurface(&surfaces[i]);
        // The name E asks for an empty surface of the listed size instead of a file. If that
        // fails, the loop ends with 0 and the surfaces made so far remain.
        if (strcmp(b.m_szFileName, "E") == 0) {
            if (!DDCreateSurface(&surfaces[i], b.m_nWidth, b.m_nHeight, b.m_bTransmit, b.m_nDDMemory,
                                 b.m_nDTMemoryType, b.m_bShare, 0)) {
                TraceLog("DDCreateSurface失敗！");
                return 0;
            }
        } else {
            DDCheckLoadError(DDCreateSurfaceFromFile(&surfaces[i], b.m_szFileName, b.m_bTransmit, g_nDDBpp,
                                                     b.m_nDDMemory, b.m_nDTMemoryType, b.m_bShare, b.m_lpIndexMap,
                                                     b.m_nMirrorX, b.m_nMirrorY, 0));
        }
    }
    return 1;
}

void GameScene::BuildSightMask(SD* mask, SD* circle) {
    const int r = g_Player.m_nSightRadius, kind = g_Player.m_nSightKind;
    BitmapInfo& m = g_BitmapList[BMP_SIGHTMASK];
    // Leaves 640 + r pixels on either side of the centre, enough to cover the screen with the hole
    // at any point of it. A radius of 100 gives 1480 by 1160. The size is also written back to the
    // bitmap list.
    m.m_nWidth = 1280 + 2 * r;
    m.m_nHeight = 960 + 2 * r;
    if (!DDCreateSurface(mask, m.m_nWidth, m.m_nHeight, m.m_bTransmit, m.m_nDDMemory, m.m_nDTMemoryType, m.m_bShare,
                         0)) {
        MemErrMesBox();
        return;
    }
    DDFillSurfacePal(mask, 16);
    // Without a radius the mask stays closed, with no hole.
    if (r <= 0) return;
    if (kind == 3 || kind == 5) {
        BitmapInfo& c = g_BitmapList[BMP_SIGHTCIRCLE];
        c.m_nWidth = c.m_nHeight = 2 * r;
        if (!DDCreateSurface(circle, c.m_nWidth, c.m_nHeight, c.m_bTransmit, c.m_nDDMemory, c.m_nDTMemoryType,
                             c.m_bShare, 0)) {
            MemErrMesBox();
            return;
        }
        DDFillSurfacePal(circle, 0);
        // Kinds 3 and 5 get a round hole, cut by copying a disc from the circle surface, which is
        // filled with colour 0; other kinds get a square of the same width.
        DDBltCircle(mask, m.m_nWidth / 2, m.m_nHeight / 2, r, r, r, 1, circle, r, r, BLT_COPY);
    } else {
        DDFillRectPal(mask, m.m_nWidth / 2 - r, m.m_nHeight / 2 - r, 2 * r, 2 * r, 0);
    }
}
