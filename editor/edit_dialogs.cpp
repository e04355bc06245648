// The editor's name and message dialogs.
#include "editor/edit_dialogs.h"

// Not built yet: the name dialog. Until it is, the name stays as it was.
int RunNameDialog(char name[NAME_LENGTH]) {
    (void)name;
    return 0;
}
