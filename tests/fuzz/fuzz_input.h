// Helpers of the fuzz targets: the fuzzer's bytes as an open stream, as the readers get a file.
#pragma once
#include "platform/p_test.h"
#include "platform/p_window.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The bytes as a stream open for reading; an empty input is an empty stream. Null only when
// the system has no memory for the stream.
inline FILE* OpenBytes(const uint8_t* data, size_t size) {
    static const uint8_t s_empty[1] = {0};
    FILE* fp = fmemopen((void*)(size ? data : s_empty), size ? size : 1, "rb");
    if (fp && !size) fseek(fp, 1, SEEK_SET);
    return fp;
}

// Inputs of the stage targets: the first byte chooses the form. Even: the rest is a whole file.
// Odd: the rest follows the prefix the target puts in front (the version text and a palette
// part), so that short inputs reach the header, the grid and the lists.
inline FILE* OpenStageBytes(const uint8_t* data, size_t size, const std::vector<uint8_t>& prefix) {
    if (size == 0 || (data[0] & 1) == 0) return OpenBytes(size ? data + 1 : data, size ? size - 1 : 0);
    static std::vector<uint8_t> s_file;
    s_file.assign(prefix.begin(), prefix.end());
    s_file.insert(s_file.end(), data + 1, data + size);
    return OpenBytes(s_file.data(), s_file.size());
}

// Little-endian pieces of the prefixes.
inline void PutZeros(std::vector<uint8_t>& out, size_t n) { out.insert(out.end(), n, 0); }
inline void PutText(std::vector<uint8_t>& out, const char* text, size_t n) { out.insert(out.end(), text, text + n); }

// What a reader leaves for the window's side when it gives up (its boxes, the close request it
// posts), answered and dropped after every input so that nothing piles up from run to run.
inline void AnswerBoxesHeadless() { PDlg_SetScripted(1); }
inline void DropPendingMessages() {
    PDlg_ClearRecords();
    PMsg msg;
    while (PMsg_Peek(&msg, 1)) {}
}
