// The game scene (scene kind 2): one attempt at a stage after another. It builds the run-time
// world from the stage in memory, runs the stage's logic steps each frame, keeps time, lives
// and score, and drives the stage card, pause menu, message window, result, clear and game-over
// screens. It also offers the map and collision services the objects call.
//
// One logic step (RunLogicStep) is a function of the world and one input word: it runs without
// a window, never reads the clock, and the order of its passes is behaviour.
#pragma once
#include "objects/enemy.h"
#include "objects/item.h"
#include "objects/object_lists.h"
#include "objects/player.h"
#include "objects/shot.h"
#include "stage/stage.h"
#include <cstdint>
#include <utility>
#include <vector>

struct PadState;
struct SD;
struct SystemIni;

enum {
    GAMESTATE_INIT = -1, GAMESTATE_FADEIN = 0, GAMESTATE_INTRO = 1, GAMESTATE_PLAY = 2, GAMESTATE_MESSAGE = 3,
    GAMESTATE_PAUSE = 4, GAMESTATE_RESULT = 5, GAMESTATE_CLEAR = 6, GAMESTATE_GAMEOVER = 7, GAMESTATE_FADEOUT = 8,
    GAMESTATE_COUNT = 9,
};
enum { EVENT_NONE = 0, EVENT_NEXTSTAGE = 1, EVENT_DEATH = 2, EVENT_MESSAGE = 3 };
// What a logic step tells its frame: go on with the next step, or end the frame here.
enum { STEP_CONTINUE = 0, STEP_END_FRAME = 1 };
enum { GAME_SURFACE_COUNT = 26, GAME_MESSAGE_SIZE = 2048 };
// Frames of the stage card, of the start banner and before the clear screen takes button 1.
enum { INTRO_FRAMES = 80, START_BANNER_FRAMES = 50, CLEAR_ACCEPT_FRAMES = 200 };

// One camera axis: position, limits, the stage's and the map's extent, auto-scroll.
struct ScrollAxis {
    double m_dPos;
    int m_bAtLimit;
    int m_nAxis;
    int m_nView;
    int m_nMinPos;
    int m_nMaxPos;
    int m_nStageStart;
    int m_nStageEnd;
    int m_nMargin;
    int m_nMapPixels;
    int m_nMapCells;
    int m_nRowShift;
    double m_dSpeed;
    int m_bFixed;

    // Sets the axis up for a stage (axis 0 horizontal, 1 vertical); the position stays 0.
    void Setup(const StageHeader& header, int axis);
    void Clamp();
    void Advance();
    void SetAutoScroll(int value);
    // The camera placed by a following axis: pos raised or lowered into the limits as Clamp does,
    // m_bAtLimit left alone.
    void Follow(double pos);
    // Auto-scrolls (speed not 0) or is fixed: the player is kept inside the view.
    bool Scrolls() const { return m_dSpeed != 0 || m_bFixed; }
    // Follows the player (speed 0, not fixed).
    bool Follows() const { return m_dSpeed == 0 && !m_bFixed; }
    // The auto-scroll speed that moving objects take on while the axis is not at a limit.
    double ActiveSpeed() const { return (m_dSpeed != 0 && !m_bAtLimit) ? m_dSpeed : 0.0; }

    void HashInto(WorldHash& h) const;
};

struct GameMessage {
    char m_szText[GAME_MESSAGE_SIZE];
    int m_nTextWidth;
    int m_nTextHeight;
    int m_nSpare;
};

// A character at rest: alive, off screen and unseen, with nothing that wakes it and no hit
// history to age. Nothing but its own turn in a pass moves or marks such a character, and no
// pass gives it a turn, so until it comes into view the step's first walk would find it as it
// was: what that walk needs to know so, the walk keeps by the character's slot in the list.
struct RestEntry {
    RectD m_Box;
    uint32_t m_dwSwitchMask;
    uint8_t m_bSkipViewX, m_bSkipViewY;
};

class GameScene {
public:
    int m_nState;
    int m_nSubState;
    void (GameScene::*m_apfnState[GAMESTATE_COUNT])();
    int m_nTime;
    ShotList m_lpEnemyShots;
    int m_nCounter;
    int m_bKeyGuard;
    std::vector<GameMessage> m_Messages;
    char m_szMessage[GAME_MESSAGE_SIZE];
    int m_nMessageWidth, m_nMessageHeight;
    int m_nMessageTimer;
    uint32_t m_dwSwitch;
    uint32_t m_dwGroupMask;
    int m_nCollected, m_nCollectTotal;
    int m_nNextStage;
    int m_nPauseState, m_nPauseSubState;
    ScrollAxis m_ScrollX, m_ScrollY;
    int m_nStepInFrame;
    int m_nCharacterSerial, m_nItemSerial, m_nShotSerial;
    int m_nFps;
    std::vector<TeamList<Character>> m_TeamCharacters;
    std::vector<TeamList<Shot>> m_TeamShots;
    // Set by SetStage: the first logic step of the attempt latches the key actions whose
    // button its input word holds, so that a held key waits for its release in play and in a
    // replay alike.
    int m_bLatchHeldKeys;
    // Set from the step's first walk to the step's end: the character list's marks tell which
    // characters may take part in the passes (PassMark).
    int m_bPassMarks;
    // By slot of the character list, for the characters whose mark has PASSMARK_RESTING.
    std::vector<RestEntry> m_RestEntries;
    // While m_bPassMarks is set: the team list and slot of the player and of every character
    // on screen after the step's first walk, and how many slots each team list had then.
    std::vector<std::pair<int, int>> m_OnScreenSlots;
    int m_nWalkTeamSlots[TEAM_COUNT];

    GameScene();
    ~GameScene();
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    // ---- states and frame ----
    void Frame();
    void Init();
    void ClearWorld(int freeStage);
    void ResetRun();
    int TakeLife();
    int CheckPauseKey();
    int TickTimeLimit(int delta);
    void StateFadeIn();
    void StateIntro();
    void StatePlay();
    void StateMessage();
    void StatePause();
    void StateResult();
    void StateClear();
    void StateGameOver();
    void StateFadeOut();
    void DrawStageCard();
    void DrawPauseMenu();

    // ---- stage set-up ----
    void SetStage(StageHeader& header, StageCells& cells, EnemyList** characters, ItemVector& items);
    void SetupScrollAxes(const StageHeader& header);
    void SetupMapCells(const StageHeader& header, const StageCells& cells);
    void SetupStageObjects(const StageHeader& header, StageCells& cells, EnemyList* characters, ItemVector& items);
    void SetupRidingLinks(const StageHeader& header, const StageCells& cells, EnemyList* characters);
    void SetupTeamLists(EnemyList* characters);
    void CreateCellCharacters(EnemyList* characters, int column, int row, int* serial,
                              const CharacterRecord* record, const Item* carried);
    void SpawnCharacter(EnemyList* characters, double x, double y, int pen, int flip, int direction, int flipToggle,
                        int* serial);
    void SpawnItem(ItemVector& items, double x, double y, int pen, int* serial);

    // ---- map services ----
    int IsSwitchOn(uint32_t mask) const { return mask == 0 || (mask & m_dwSwitch) != 0; }
    long long CellIndex(int column, int row) const;
    BlockRecord* MapCell(long long index);
    long long ProbeCellLine(const Character* object, int x1, int y1, int x2, int y2);
    long long ProbeFloorCells(const Character* object);
    long long ProbeCornerCells(int left, int top, int right, int bottom, int team);
    int HitMapX(Character* object);
    int HitMapY(Character* object);
    int HitMapLeft(Character* object);
    int HitMapRight(Character* object);
    int HitMapTop(Character* object);
    int HitMapBottom(Character* object);
    int RecheckMapX(Character* object);
    int RecheckMapY(Character* object);
    void ClampToScreenX(Player* player);
    int ClampToScreenY(Player* player);
    int IsPlaceBlocked(Character* object);
    void MovePlayerByInput(Player* player, PadState* pad);
    void StartWalkAnimation(Player* player);
    void ApplyFloorEffect(Player* player);

    // ---- items, events, score, progress ----
    int TouchItems(Player* player, ItemVector& items);
    int RunDefeatEvent(Enemy* character, EnemyList* characters);
    int DefeatCharacter(Enemy* character, EnemyList* characters);
    int RunEvent(Item* item);
    void CapLists(ShotList* playerShots, EnemyList* characters, ShotList* characterShots);
    int CountCollectibles(EnemyList* characters, ItemVector& items);
    void AddStageScore();
    void SaveRecords();
    int NextStage();

    // ---- team interaction, push-out ----
    int InteractTeams();
    // The phases of InteractTeams, in its order. Each returns EVENT_NEXTSTAGE or EVENT_DEATH
    // when an event ends the interaction at once, else 0, and sets message on EVENT_MESSAGE.
    int InteractShotsWithCharacters(int& message);
    int InteractCharacters(int& message);
    void InteractShotsWithShots();
    int DefeatObject(Character* character);
    int IsSolidFor(const Character* object, const Enemy* character) const;
    int OverlapsSolid(const Character* object, int excludedSerial) const;
    int OverlapsSolidInList(const Character* object, EnemyList* list) const;
    int StandsOnRidden(const Character* object) const;
    int StandsOnSolid(const Character* object) const;
    int IsCrushed(const Character* object, const RectD& entryBox) const;
    void PushAxis(Character* object, EnemyList* list, int vertical);
    int PushOutOfBlocks(Character* object, EnemyList* list);
    int CarryRider(Character* object, EnemyList* list);

    // ---- the play frame and the logic step ----
    // One logic step with the given input word (direction word low, button word high) in g_Pad.
    int RunLogicStep(int32_t input);
    void UpdateVisibility();
    int RunCharacterPass(int blocks);
    int RunPlayerChain();
    void RunShotPass(ShotList* list, int playerShots);
    int ActOnEvent(int result);
    void KillPlayer();
    void RemoveCharacter(Enemy* character);
    void RemoveShot(ShotList* list, Shot* shot);
    // The list that holds the shot: the player's shots or the characters' shots.
    ShotList* ShotOwnerList(const Shot* shot);
    void CompactTeamLists();

    // ---- drawing ----
    void DrawPlay(int freeze, int countSound);
    void DrawStill(int freeze, int countSound);
    void DrawScene(int still, int freeze, int countSound);
    void SetMessage(const char* text, int queue);
    int CreateSurfaces(SD* surfaces, const int* bitmaps, int count, const SystemIni* ini);
    void BuildSightMask(SD* mask, SD* circle);
    void DrawBackground();
    void DrawMapLayer(int layer);
    void DrawItems(int still);
    void DrawShots(int still);
    void DrawCarriedItemIcons(int layer);
    void DrawStatusLine();
    void DrawTime(int countSound);
    void DrawPlayerMessage();
    void DrawHintLine(int still);
    void AnimatePalette();
    void DrawPlayerPass();
    int DrawCharacter(Enemy* character);
    void DrawCharacterLayer(int layer, int still);
    void DrawPlayerStill();
    void DrawCharacterStill(Enemy* character);

    void HashInto(WorldHash& h) const;
};

// The mark of a character for the step's passes, taken when its visibility is known: which of the
// two passes it may take part in. A character left out of a pass by it would have been skipped
// there without a change: nothing before its turn sets what wakes it but its own turn (its
// flight, rising and airborne state), and being dead and the block mode stay as they are.
// PASSMARK_SOLID: a block character, awake or not. PASSMARK_RESTING: found at rest (see
// RestEntry).
enum { PASSMARK_BLOCKS = 1, PASSMARK_OTHERS = 2, PASSMARK_SOLID = 4, PASSMARK_RESTING = 8, PASSMARK_KNOWN = 0x80 };

int PassMark(const Enemy& e);
// The team list an object of that team is kept in (CheckedAt's choice for a team out of range).
inline int TeamListIndex(int team) { return team < 0 || team >= TEAM_COUNT ? 0 : team; }

GameMessage& CheckedMessageAt(long long index);
void SetGameSceneFps(GameScene* scene, int fps);
// The world's hash now: the player, the lists in order, the scene's counters and camera.
uint64_t HashWorld(const GameScene* scene);
// Called after every logic step that ran (a test's way to follow a run step by step).
typedef void (*GameStepObserver)(GameScene* scene, void* user);
void SetGameStepObserver(GameStepObserver fn, void* user);

// The run-time map: the stage in the middle of empty cells, width / 2 columns at each side and
// 10 rows above and below.
extern std::vector<BlockRecord> g_MapCells;
// The bitmap numbers of the game's surfaces, in creation order.
extern const int g_GameSurfaces[GAME_SURFACE_COUNT];
