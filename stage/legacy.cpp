// Older stage files.
#include "stage/legacy.h"

int ImportLegacyStageFile(StageHeader*, StageCells&, StageCells&, PenNames, PenNames, PenNames, Replay*,
                          const char*, StageCells&, bool) {
    return 0;
}
