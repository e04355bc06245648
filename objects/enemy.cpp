// Stage characters: set-up from the record, activation by visibility and group, the step,
// the movement and velocity slots, drawing and the defeat animation.
#include "objects/enemy.h"
#include "objects/player.h"
#include "scenes/game_scene.h"
#include "shell/scene_manager.h"
#include "shell/bitmap_list.h"
#include "graphics/dd.h"

namespace {
// Frames of the enemy sheets: flying holds frame 0, walking steps between frames 0 and 1, the
// attack shows frames 2 and 3 and then switches back to flying.
AnimFrame s_Fly[] = {{0, ANIM_FOREVER, 0}, {ANIM_STAY, 0, 0}};
AnimFrame s_Walk[] = {{0, 15, 0}, {1, 15, 0}, {ANIM_RESTART, 0, 0}};
AnimFrame s_Attack[] = {{2, 30, 0}, {3, 30, 0}, {ANIM_SWITCH, ENEMYANIM_FLY, 0}};

// Flight value that hovers until the start condition holds, then walks.
const int kFlightHover = 4;
// Transparency value that hides the character until its start condition holds.
const int kTransparentUntilStart = 2;

// Group byte decoding.
const int kGroupOnceFirst = 3, kGroupedWhileFirst = 6, kGroupedOnceFirst = 66, kGroupAlways = 126;

// Character sheets are bitmap entries 6 to 13 (a sheet and its mirrored copy per 13 graphics).
bool IsCharacterSheet(int sheet) { return sheet >= BMP_CHARACTER1 && sheet <= BMP_CHARACTER4_M; }
// Sheet of a graphic and facing, -1 when the graphic has none.
int CharacterSheetOf(int graphic, int facingRight) {
    if (graphic < 0) return -1;
    // Each pair of sheets serves 13 graphics, and facing right picks the second of the pair.
    // Graphic 14 facing right is BMP_CHARACTER1 + 3; from graphic 52 on the result lies past the
    // last sheet and becomes -1.
    const int sheet = BMP_CHARACTER1 + 2 * (graphic / 13) + (facingRight ? 1 : 0);
    return IsCharacterSheet(sheet) ? sheet : -1;
}

// Setup gets this table along with an ENEMYANIM_ number, so the rows have to stay in the order of
// those numbers.
AnimFrame* g_EnemyAnimTable[3] = {s_Fly, s_Walk, s_Attack};
}

Enemy::Enemy()
    : m_dwSwitchMask(0), m_dwGroupBit(0), m_nActivateRule(0), m_bSkipViewX(0), m_bSkipViewY(0), m_bSeen(0),
      m_bActivatedOnce(0), m_nPatternFlag(0), m_dStepSpeed(0), m_dStepSubSpeed(0), m_nPatternCount(0),
      m_nStartLatch(0), m_nStartRange(0), m_nStartCond(0), m_nPatternLimit(0), m_nCircleSignX(1), m_nCircleSignY(1),
      m_dChargeVX(0), m_dChargeVY(0), m_bJumpedOnce(0), m_lpActions(nullptr) {}

// The action list is owned and not copied, so the new character starts without one. The defeat
// item is copied here and not in CopyEnemyFields.
Enemy::Enemy(const Enemy& from) : Character(from), m_DefeatItem(from.m_DefeatItem), m_lpActions(nullptr) {
    CopyEnemyFields(from);
}

void Enemy::CopyEnemyFields(const Enemy& from) {
    m_nPatternFlag = from.m_nPatternFlag;
    m_dwSwitchMask = from.m_dwSwitchMask;
    m_dwGroupBit = from.m_dwGroupBit;
    m_nActivateRule = from.m_nActivateRule;
    m_bSkipViewX = from.m_bSkipViewX;
    m_bSkipViewY = from.m_bSkipViewY;
    m_bSeen = from.m_bSeen;
    m_dStepSpeed = from.m_dStepSpeed;
    m_dStepSubSpeed = from.m_dStepSubSpeed;
    m_nPatternCount = from.m_nPatternCount;
    m_nStartLatch = from.m_nStartLatch;
    m_nStartRange = from.m_nStartRange;
    m_nStartCond = from.m_nStartCond;
    m_nPatternLimit = from.m_nPatternLimit;
    m_nCircleSignX = from.m_nCircleSignX;
    m_nCircleSignY = from.m_nCircleSignY;
    m_dChargeVX = from.m_dChargeVX;
    m_dChargeVY = from.m_dChargeVY;
    m_bActivatedOnce = from.m_bActivatedOnce;
    m_bJumpedOnce = from.m_bJumpedOnce;
}

Enemy::~Enemy() {
    ListPool<ActionList>::Give(m_lpActions);
    m_lpActions = nullptr;
}

// Points into this object, so it is valid only as long as the character lives.
Item* Enemy::GetDefeatItem() { return &m_DefeatItem; }

// Prepares the character at size 1 and then scales it. The size limit is written back into the
// caller's record, so the record is changed as well as read.
void Enemy::Init(int serial, CharacterRecord* record, const Item* item) {
    // Sizes outside 1..10 (0 included) play as the nearest size.
    if (record->m_nSize < 1) record->m_nSize = 1;
    else if (record->m_nSize > 10) record->m_nSize = 10;
    // Has to come first: everything below reads the copy in m_Record.
    SetupFromRecord(record);
    const bool block = m_Record.m_nBlockMode != 0;
    if (block)
        Setup(OBJKIND_CHARACTER, serial, m_Record.m_nTeam, m_Record.m_nGraphic, g_EnemyAnimTable, ENEMYANIM_FLY, 0, 0,
              32, 32, 32, 32, m_Record.m_bFlip ? 1 : 0, m_Record.m_nFlight, 1);
    else
        Setup(OBJKIND_CHARACTER, serial, m_Record.m_nTeam, m_Record.m_nGraphic, g_EnemyAnimTable, ENEMYANIM_FLY, 8, 2,
              16, 30, 32, 32, m_Record.m_bFlip ? 1 : 0, m_Record.m_nFlight, 1);
    // The base offsets stay at size 1 for good, as SetSize multiplies from them.
    m_BodyOffset = m_BaseBodyOffset = BoxOffset{2, 8, 12, 22};
    m_DamageOffset = m_BaseDamageOffset = block ? BoxOffset{0, 0, 32, 32} : BoxOffset{0, 0, 16, 30};
    // The old size is 1 because Setup has just made a box of that size. For size 1 this returns at
    // once, and the hit boxes wait for the first AfterMoveX and AfterMoveY.
    SetSize(m_Record.m_nSize, 1);
    m_dStepSpeed = m_dStepSubSpeed = 0;
    m_dChargeVX = m_dChargeVY = 0;
    m_nPatternFlag = 0;
    m_nPatternCount = 0;
    m_nStartLatch = m_nStartRange = m_nStartCond = 0;
    m_nPatternLimit = 0;
    m_DefeatItem = item ? *item : Item();

    // Group bytes outside 0..126 play as 0.
    int g = m_Record.m_nGroup;
    if (g < 0 || g > kGroupAlways) g = 0;
    int axes = 0;
    m_dwGroupBit = 0;
    if (g == kGroupAlways) {
        m_nActivateRule = ACTIVATE_ALWAYS;
        axes = 3;
    } else if (g >= kGroupedOnceFirst) {
        // From 66 on, three values share each group bit and the remainder picks the axes. Group 70
        // is 4 past the start, so it gets bit 1 and axes 1.
        m_dwGroupBit = 1u << ((g - kGroupedOnceFirst) / 3);
        m_nActivateRule = ACTIVATE_ONCE_SEEN;
        axes = (g - kGroupedOnceFirst) % 3;
    } else if (g >= kGroupedWhileFirst) {
        // The same layout for 6 to 65. Group 11 is 5 past the start and gets bit 1 and axes 2, so
        // it shares its bit with group 70.
        m_dwGroupBit = 1u << ((g - kGroupedWhileFirst) / 3);
        m_nActivateRule = ACTIVATE_WHILE_SEEN;
        axes = (g - kGroupedWhileFirst) % 3;
    } else if (g >= kGroupOnceFirst) {
        // Values 3 to 5 carry no group bit: such a character does not wake others by being seen.
        m_nActivateRule = ACTIVATE_ONCE_SEEN;
        axes = g - kGroupOnceFirst;
    } else {
        m_nActivateRule = ACTIVATE_WHILE_SEEN;
        axes = g;
    }
    // 1 tests the horizontal axis only, 2 the vertical one only, 3 neither.
    m_bSkipViewY = (axes == 1 || axes == 3) ? 1 : 0;
    m_bSkipViewX = (axes == 2 || axes == 3) ? 1 : 0;

    m_bSeen = 0;
    const int appear = m_Record.m_nAppearFlag;
    // Flags 1 to 32 become bits 0 to 31, and other values leave the mask empty. The unsigned 1
    // matters for flag 32, which reaches the top bit.
    m_dwSwitchMask = appear >= 1 && appear <= 32 ? 1u << (appear - 1) : 0u;
    m_bActivatedOnce = m_bJumpedOnce = 0;
    SetAnimPattern(&m_Anim, m_bFlying ? ENEMYANIM_FLY : ENEMYANIM_WALK);
}

// The caller passes the size now in force. Equal sizes return early and leave offsets and hit
// boxes untouched.
void Enemy::SetSize(int newSize, int oldSize) {
    if (newSize == oldSize) return;
    SetSizeFactor(newSize, oldSize);
    if (m_Record.m_nBlockMode) {
        // A block is solid and vulnerable over its whole box, so both offsets simply follow the
        // box size.
        m_BodyOffset = m_DamageOffset = BoxOffset{0, 0, m_nBoxWidth, m_nBoxHeight};
    } else {
        auto scaled = [newSize](const BoxOffset& b) {
            return BoxOffset{b.m_nX * newSize, b.m_nY * newSize, b.m_nWidth * newSize, b.m_nHeight * newSize};
        };
        // Scaling starts from the base and not from the current offsets, so repeated changes do
        // not pile up. At size 3 the body 2, 8, 12, 22 becomes 6, 24, 36, 66.
        m_BodyOffset = scaled(m_BaseBodyOffset);
        m_DamageOffset = scaled(m_BaseDamageOffset);
    }
    UpdateHitBoxesX();
    UpdateHitBoxes();
}

// Adds this character's group bit to the shared mask when it is on screen. The mask should be
// gathered from all characters before IsActive reads it, or the answer would depend on their
// order.
int Enemy::CheckVisibleActivation(uint32_t& groupMask) {
    if (!IsOnScreenByRule(m_bSkipViewX, m_bSkipViewY)) return 0;
    groupMask |= m_dwGroupBit;
    return 1;
}

int Enemy::IsActive(uint32_t groupMask) {
    if (!MayWake(groupMask)) return 0;
    m_bActivatedOnce = 1;
    // Once woken, this rule no longer tests either axis, so leaving the screen does not put the
    // character back to sleep.
    if (m_nActivateRule == ACTIVATE_ONCE_SEEN) m_bSkipViewX = m_bSkipViewY = 1;
    return 1;
}

// Runs one step of behaviour: start condition, movement pattern, then actions. It sets velocities,
// and ApplyVelocityX and ApplyVelocityY do the moving. The result is the one RunActions gives.
int Enemy::Update(Player* player, ShotList* enemyShots) {
    // Horizontal speed is built anew each step by the pattern and actions. Vertical speed is
    // cleared for flyers only, since a walker's fall has to build up from step to step.
    m_dVX = 0;
    if (m_bFlying) m_dVY = 0;
    const bool hover = m_Record.m_nFlight == kFlightHover;
    const bool hideUntilStart = m_Record.m_nTransparent == kTransparentUntilStart;
    if (TestCondition(player, m_nStartLatch, m_nStartRange, m_nStartCond)) {
        if (hover) {
            m_bFlying = 0;
            // Changes only the flying animation, so that an attack being shown runs to its end.
            if (GetAnimPattern(&m_Anim) == ENEMYANIM_FLY) SetAnimPattern(&m_Anim, ENEMYANIM_WALK);
        }
        if (hideUntilStart) m_bTransparent = 0;
        const int pattern = m_Record.m_nMovePattern;
        // A pattern number outside the table means no movement; the actions still run.
        if (pattern >= 0 && pattern < MOVE_COUNT) g_MovementTable[pattern](this, player);
    } else {
        if (hover) {
            // Reached again when a condition without a latch stops holding: the character goes
            // back to hovering, and below it is hidden again.
            m_bFlying = 1;
            if (GetAnimPattern(&m_Anim) == ENEMYANIM_WALK) SetAnimPattern(&m_Anim, ENEMYANIM_FLY);
        }
        if (hideUntilStart) m_bTransparent = 1;
    }
    // Cleared ahead of the actions, so that hiding lasts only while it is set anew each step.
    m_bHidden = 0;
    const int killed = RunActions(player, enemyShots);
    // The attack table ends by naming the flying animation; a character on foot is sent to walking
    // here instead.
    if (PeekAnimValue(&m_Anim) == ANIM_SWITCH && GetAnimPattern(&m_Anim) == ENEMYANIM_ATTACK)
        SetAnimPattern(&m_Anim, m_bFlying ? ENEMYANIM_FLY : ENEMYANIM_WALK);
    return killed;
}

// Tests a start or action condition. The latch belongs to the caller, one per condition: the
// latching kinds set it the first time they hold and then answer 1 without looking at the player
// again.
int Enemy::TestCondition(const Player* player, int& latch, int range, int kind) {
    const bool latching = kind == COND_ALWAYS || kind == COND_RIDDEN_LATCH || kind == COND_NEAR_LATCH ||
                          kind == COND_FRONT_LATCH;
    if (latching && latch) return 1;
    bool holds;
    switch (kind) {
    case COND_RIDDEN:
    // Riding any block is not enough; the serial has to be this character's own.
    case COND_RIDDEN_LATCH: holds = player->m_bRiding && player->m_nRideSerial == m_nSerial; break;
    case COND_NEAR:
    case COND_NEAR_LATCH: holds = IsInRange(player, range, range, kind) != 0; break;
    case COND_FRONT:
    case COND_FRONT_LATCH:
        // The two ranges reach left and right, so the side behind the character gets 0.
        holds = (m_bFacingRight ? IsInRange(player, 0, range, kind) : IsInRange(player, range, 0, kind)) != 0;
        break;
    default: holds = true; break;
    }
    if (holds && latching) latch = 1;
    return holds ? 1 : 0;
}

// Splits a code into a kind and a range in pixels, 32 per cell. Code 3 is near within 64, code 14
// the same with a latch, code 24 in front within 64 and code 34 that with a latch. The near codes
// start at range 0, the front codes at 32. Codes below -2 or above 127 write neither output, so
// the caller has to set both beforehand.
void DecodeCondition(int code, int* range, int* kind) {
    if (code == 0) {
        *kind = COND_ALWAYS;
        *range = 0;
    } else if (code == -1) {
        *kind = COND_RIDDEN;
        *range = 0;
    } else if (code == -2) {
        *kind = COND_RIDDEN_LATCH;
        *range = 0;
    } else if (code >= 1 && code <= 11) {
        *kind = COND_NEAR;
        *range = (code - 1) * 32;
    } else if (code >= 12 && code <= 22) {
        *kind = COND_NEAR_LATCH;
        *range = (code - 12) * 32;
    } else if (code >= 23 && code <= 32) {
        *kind = COND_FRONT;
        *range = (code - 22) * 32;
    } else if (code >= 33 && code <= 127) {
        *kind = COND_FRONT_LATCH;
        *range = (code - 32) * 32;
    }
}

// The hit boxes are refreshed after FixX, because they are cut from the position it leaves behind.
int Enemy::AfterMoveX() {
    const int code = FixX(2);
    UpdateHitBoxesX();
    return code;
}

int Enemy::AfterMoveY() {
    const int code = FixY(2);
    UpdateHitBoxes();
    return code;
}

int Enemy::ApplyVelocityX() {
    if (m_dKnockVX != 0) {
        // A knock-back replaces the character's own speed and suspends its acceleration until it
        // has decayed to 0.
        m_dVX = m_dKnockVX;
    } else if (m_dAX != 0) {
        ApplyFriction(m_dAX);
        m_dVX += m_dAX;
    }
    const int code = MoveX(2);
    AfterMoveX();
    return code == 3 ? 4 : code;
}

int Enemy::ApplyVelocityY() {
    // Runs before the test below because it can set the knock-back to 0 when the character stands
    // on a floor, and it puts the knock-back into m_dVY.
    ApplyKnockBackY();
    // Vertical acceleration is for flyers; on foot, gravity changes the vertical speed.
    if (m_dKnockVY == 0 && m_bFlying && m_dAY != 0) {
        ApplyFriction(m_dAY);
        m_dVY += m_dAY;
    }
    const int code = MoveY(2);
    AfterMoveY();
    if (m_bFlying && (code == 3 || code == 6)) return 8;
    if (!m_bFlying && (code == 5 || code == 6)) return 7;
    return code;
}

void Enemy::Draw(SD* target, int paused) {
    // The animation advances before the hidden test, so a character that reappears is at the frame
    // it would have reached in view. While paused the frame is read without advancing.
    const int frame = paused ? GetAnimValue(&m_Anim) : StepAnim(&m_Anim);
    if (m_bHidden || m_bTransparent) return;
    const int sheet = CharacterSheetOf(m_nGraphic, m_bFacingRight);
    if (sheet < 0 || frame < 0) return;
    // The sheets hold a graphic's frames along its row: block mode 8 cells on, invulnerable 4.
    const int sx = (frame + 8 * (m_Record.m_nBlockMode ? 1 : 0)) * 32 + (m_Record.m_nHP == 255 ? 128 : 0);
    // Each graphic has one row of its sheet: graphic 15 is row 2, at 64.
    const int sy = (m_nGraphic % 13) * 32;
    if (m_Record.m_nSize <= 1)
        DDBltFast(target, m_ScreenRect.m_nLeft, m_ScreenRect.m_nTop, 32, 32,
                  SpriteSurface(ChooseSpriteSurface(sheet, 0)), sx, sy, BLT_TRANSMIT);
    else
        DDBlt(target, m_ScreenRect.m_nLeft, m_ScreenRect.m_nTop, m_nDrawWidth, m_nDrawHeight,
              SpriteSurface(ChooseSpriteSurface(sheet, 1)), sx, sy, 32, 32, BLT_TRANSMIT);
}

// Draws one picture of the defeat animation and returns 1 once it is over, which for a transparent
// character is at once.
int Enemy::DrawVanish(SD* target, int paused) {
    if (m_bTransparent) return 1;
    const int sheet = CharacterSheetOf(m_nGraphic, m_bFacingRight);
    if (sheet >= 0) {
        const int sx = (m_Record.m_nBlockMode ? 256 : 0) + (m_Record.m_nHP == 255 ? 128 : 0);
        // Drawn at 32 by 32 for every size, centred on the character; the last distance grows by 4
        // with each draw.
        DDDrawSplit(target, m_ScreenRect.m_nLeft + m_nDrawWidth / 2 - 16, m_ScreenRect.m_nTop + m_nDrawHeight / 2 - 16,
                    32, 32, SpriteSurface(ChooseSpriteSurface(sheet, 0)), sx, (m_nGraphic % 13) * 32,
                    m_nVanishCount * 4, BLT_TRANSMIT);
    }
    if (paused) return 0;
    // Counts even without a sheet, so the animation always ends: draws 1 to 10 return 0 and the
    // 11th returns 1. A pause holds the count.
    ++m_nVanishCount;
    return m_nVanishCount > 10 ? 1 : 0;
}

void Enemy::HashInto(WorldHash& h) const {
    Character::HashInto(h);
    m_DefeatItem.HashInto(h);
    h.Add(m_nPatternFlag);
    h.Add(m_dwSwitchMask);
    h.Add(m_dwGroupBit);
    h.Add(m_nActivateRule);
    h.Add(m_bSkipViewX);
    h.Add(m_bSkipViewY);
    h.Add(m_bSeen);
    h.Add(m_dStepSpeed);
    h.Add(m_dStepSubSpeed);
    h.Add(m_nPatternCount);
    h.Add(m_nStartLatch);
    h.Add(m_nStartRange);
    h.Add(m_nStartCond);
    h.Add(m_nPatternLimit);
    h.Add(m_nCircleSignX);
    h.Add(m_nCircleSignY);
    h.Add(m_dChargeVX);
    h.Add(m_dChargeVY);
    h.Add(m_bActivatedOnce);
    h.Add(m_bJumpedOnce);
    // A missing list counts as -1, so it differs from an empty one with 0.
    h.Add(m_lpActions ? (int)m_lpActions->size() : -1);
    if (m_lpActions)
        for (const ActiveAction& a : *m_lpActions) a.HashInto(h);
}
