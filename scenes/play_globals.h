// State the play scenes share: the play mode, where the run is and how it stands.
#pragma once

enum { PLAYMODE_NORMAL = 0, PLAYMODE_HELL = 1, PLAYMODE_EDIT = 2, PLAYMODE_REPLAY = 3, PLAYMODE_EXIT = 4 };

extern int g_nPlayMode;
extern int g_nWorld;
extern int g_nStage;
extern int g_nStartLives;
extern int g_nLives;
extern int g_nScore;
extern int g_nStagePercent;
extern int g_bTestPlay;
extern int g_nRetryLives;
extern int g_nRetryScore;
extern char g_szPlayFile[260];
