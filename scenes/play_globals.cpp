/*
 * Defines the run state shared by the play scenes, starting in normal mode.
 */
#include "scenes/play_globals.h"

int g_nPlayMode = PLAYMODE_NORMAL;
int g_nWorld = 0;
int g_nStage = 0;
int g_nStartLives = 0;
int g_nLives = 0;
int g_nScore = 0;
int g_nStagePercent = 0;
int g_bTestPlay = 0;
int g_nRetryLives = 0;
int g_nRetryScore = 0;
char g_szPlayFile[260] = "";
