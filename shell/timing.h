// Frame timing and animation counters.
#pragma once

bool IsFrameTime(unsigned rate);
bool IsFrameDue(unsigned rate);
int CountFPS(int measure);
