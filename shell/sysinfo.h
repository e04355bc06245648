// System information for the report.
#pragma once

int WriteSystemInfo(void);
int WriteDisplayInfo(int withGrid);
bool IsOSVersion(int major, int minor);
unsigned GetRemainMemory(void);
