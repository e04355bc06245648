// The one character the user steers: its shot list, the five lists of key actions, the
// variable-height jump, walking speed and inertia, the floor effect under its feet, the items
// it touches and its limited sight. Its after-move slots also move a following camera.
#pragma once
#include "objects/character.h"
#include "objects/object_lists.h"
#include "objects/shot.h"
#include <memory>
#include <vector>

struct PadState;

// Player animation patterns; an attack pattern ends in the switch entry back to PLAYERANIM_STAND.
enum { PLAYERANIM_STAND = 0, PLAYERANIM_WALK = 1, PLAYERANIM_SWORD = 2, PLAYERANIM_SHOT = 3, PLAYERANIM_COUNT = 4 };
// Limited sight kinds.
enum { SIGHT_NONE = 0, SIGHT_SQUARE_FRONT = 5, SIGHT_CIRCLE_FRONT = 6 };

typedef std::vector<ActiveAction> PlayerActionList;
typedef std::vector<int> TouchedItems;

class Player : public Character {
public:
    ~Player() override;
    int AfterMoveX() override;
    int AfterMoveY() override;
    int ApplyVelocityX() override;
    int ApplyVelocityY() override;

    std::unique_ptr<ShotList> m_lpShotList;
    int m_nSightRadius;
    int m_nSightKind;
    int m_bWalkAnim;
    int m_nJumpHold;
    int m_bJumpReady;
    int m_bNoJump;
    double m_dWalkSpeed;
    int m_bJumpRan;
    int m_bMoveKeysLocked;
    int m_bActionKeysLocked;
    int m_bSavedFacing;
    int m_bBusy[ACTIONLIST_COUNT];
    // Serial ids of the items touched and still overlapped.
    std::unique_ptr<TouchedItems> m_lpTouchedItems;
    std::unique_ptr<PlayerActionList[]> m_lpActionLists;
    int m_nFloorAction;
    double m_dFloorValue;
    int m_nFloorSteps;
    int m_nErrorSoundSteps;

    Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Puts the whole player into the state of a new attempt. pad: the buttons held now (key
    // actions wait for their key's release); none means no button is held.
    void Init(int serial, const CharacterRecord* record, const PadState* pad);
    // Latches every key action whose button is down in pad (as if inserted with that pad).
    void LatchHeldKeys(const PadState* pad);

    void PlaceAtCell(int column, int row);
    void PlaceAtColumn(int column);
    void PlaceAtRow(int row);
    void WarpToCell(const ItemRecord* item);

    void SetPosture(int flight, int rescale);
    void SetSizeFactor(int newSize, int oldSize);
    void ChangeFlightMode(int flight);
    void Recollide();
    void RecollideOrdered();
    void SaveFacing();
    void RestoreFacing();
    void HaltMotion();
    void Accelerate(int direction, double amount);
    void UpdateScreenRect();

    int AddAction(const ActionEntry* entry, const PadState* pad);
    int InsertAction(const ActionEntry* entry, int list, const PadState* pad);
    void RunActions(PadState* pad);

    int IsNewTouch(const Item* item) const;
    void ForgetTouch(const Item* item);
    void AddTouch(const Item* item);
    // Stores a copy of shot at the end of list, gives it the hit list and registers it in the
    // game scene's shot team list; shot keeps nothing. Returns the stored copy.
    static Shot* PushShot(ShotList* list, Shot& shot);
    void PlayErrorSoundThrottled(int effect, int& counter);

    void Draw(SD* target, int still);
    int DrawVanish(SD* target, int still);
    void DrawViewMask(SD* target);
    static void DecodeViewWindow(int code, int* radius, int* kind);

    void HashInto(WorldHash& h) const;
};

extern Player g_Player;
// The player's animation table (four patterns).
extern AnimFrame* g_PlayerAnimTable[PLAYERANIM_COUNT];

// Handlers by action kind, each (player, action, pad) -> 0.
typedef int (*PlayerActionFn)(Player* player, ActiveAction* action, PadState* pad);
extern const PlayerActionFn g_PlayerActionTable[ACTION_KIND_COUNT];
int PlayerActNone(Player* player, ActiveAction* action, PadState* pad);
int PlayerActShot(Player* player, ActiveAction* action, PadState* pad);
int PlayerActJump(Player* player, ActiveAction* action, PadState* pad);
int PlayerActSummonCharacter(Player* player, ActiveAction* action, PadState* pad);
int PlayerActSummonItem(Player* player, ActiveAction* action, PadState* pad);
int PlayerActMove(Player* player, ActiveAction* action, PadState* pad);
int PlayerActAccelMove(Player* player, ActiveAction* action, PadState* pad);
int PlayerActWarp(Player* player, ActiveAction* action, PadState* pad);
int PlayerActTransparent(Player* player, ActiveAction* action, PadState* pad);
int PlayerActTurn(Player* player, ActiveAction* action, PadState* pad);
int PlayerActSword(Player* player, ActiveAction* action, PadState* pad);
int PlayerActLockMoveKeys(Player* player, ActiveAction* action, PadState* pad);
int PlayerActLockActionKeys(Player* player, ActiveAction* action, PadState* pad);
