// Writes the Ogg Vorbis files of the music tests: a short tone (0.5 s, 440 Hz, 22.05 kHz mono),
// or with "chained" a file of two links, a stereo 44.1 kHz tone followed by a mono 22.05 kHz one.
#include <vorbis/vorbisenc.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Encodes sine tones as Ogg Vorbis and writes them to the file named on the command line. main
// opens the file and calls WriteStream once per link; that feeds the encoder in chunks and passes
// finished pages here. Links follow each other in the same open file, so their order of writing is
// their order in the chain.
void WritePage(FILE* out, const ogg_page& og) {
    fwrite(og.header, 1, og.header_len, out);
    fwrite(og.body, 1, og.body_len, out);
}

// One complete Vorbis stream (one link) of the given format, appended to out.
bool WriteStream(FILE* out, int serial, int channels, long rate, int frames, float quality) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet header, comm, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    // The three header packets must come first and in this order. The flush below ends their page,
    // so audio starts on a fresh one.
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    while (ogg_stream_flush(&os, &og)) WritePage(out, og);
    int done = 0;
    bool eos = false;
    while (!eos) {
        // 4410 frames go in as four chunks of 1024 and one of 314.
        int n = frames - done < 1024 ? frames - done : 1024;
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            // Channel c sounds at 440 * (c + 1) Hz, so a stereo right channel has 880 Hz.
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    buf[c][i] = 0.5f * (float)std::sin(2.0 * M_PI * 440.0 * (c + 1) * (done + i) / (double)rate);
            vorbis_analysis_wrote(&vd, n);
            done += n;
        } else {
            // Zero frames tell the encoder the input is over; its last packet then marks the final
            // page, which ends the outer loop.
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    WritePage(out, og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool chained = argc == 3 && strcmp(argv[2], "chained") == 0;
    if (argc != 2 && !chained) return 2;
    FILE* out = fopen(argv[1], "wb");
    if (!out) return 1;
    // The two links need different serial numbers.
    bool ok = chained ? WriteStream(out, 1, 2, 44100, 4410, 0.0f) && WriteStream(out, 2, 1, 22050, 11025, 0.0f)
                      : WriteStream(out, 1, 1, 22050, 11025, 0.1f);
    // fclose stands first so that it runs even after a failed encode.
    ok = fclose(out) == 0 && ok;
    return ok ? 0 : 1;
}
