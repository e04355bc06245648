// The game's 31 sound effects: the SE_ numbers and the wave files they load. The build's data
// generator reads the file names from this table too.
#pragma once

enum {
    SE_CURSOR = 0,
    SE_DECIDE,
    SE_CANCEL,
    SE_ERROR,
    SE_CLEAR,
    SE_COUNT,
    SE_SWORD,
    SE_JUMP,
    SE_SCREAM,
    SE_DAMAGE,
    SE_DEATH,
    SE_SHOT,
    SE_FIRE,
    SE_LIGHT,
    SE_WIND,
    SE_THUNDER,
    SE_DARK,
    SE_INVISIBLE,
    SE_WARCRY,
    SE_UP,
    SE_UP2,
    SE_DOWN,
    SE_DOWN2,
    SE_RECOVER,
    SE_GEM,
    SE_GEM2,
    SE_SWITCH,
    SE_MESSAGE,
    SE_EQUIP,
    SE_EQUIP2,
    SE_SCROLL,
    SE_MAX
};

// One row of the effect table: file, number of copies, volume (0 = full volume, otherwise an
// absolute volume in hundredths of a decibel).
struct WaveEntry {
    const char* szFileName;
    int nCopies;
    int nVolume;
};

inline constexpr WaveEntry g_WaveTable[SE_MAX] = {
    {"wave\\カーソル移動.wav", 1, 0},
    {"wave\\決定.wav", 1, 0},
    {"wave\\キャンセル.wav", 1, 0},
    {"wave\\エラー.wav", 1, 0},
    {"wave\\クリア.wav", 1, 0},
    {"wave\\カウント.wav", 1, 0},
    {"wave\\ソード.wav", 1, 0},
    {"wave\\ジャンプ.wav", 1, 0},
    {"wave\\悲鳴.wav", 1, 0},
    {"wave\\ダメージ.wav", 1, 0},
    {"wave\\死.wav", 1, 0},
    {"wave\\ショット.wav", 1, 0},
    {"wave\\火.wav", 1, 0},
    {"wave\\光.wav", 1, 0},
    {"wave\\風.wav", 1, 0},
    {"wave\\雷.wav", 1, 0},
    {"wave\\闇.wav", 1, 0},
    {"wave\\透明化.wav", 1, 0},
    {"wave\\雄叫び.wav", 1, 0},
    {"wave\\アップ.wav", 1, 0},
    {"wave\\アップ2.wav", 1, 0},
    {"wave\\ダウン.wav", 1, 0},
    {"wave\\ダウン2.wav", 1, 0},
    {"wave\\回復.wav", 1, 0},
    {"wave\\ジェム.wav", 1, 0},
    {"wave\\ジェム2.wav", 1, 0},
    {"wave\\スイッチ.wav", 1, 0},
    {"wave\\メッセージ.wav", 1, 0},
    {"wave\\装備.wav", 1, 0},
    {"wave\\装備2.wav", 1, 0},
    {"wave\\スクロール.wav", 1, 0},
};
