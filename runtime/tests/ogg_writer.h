// Ogg Vorbis files encoded by the tests, and decoded again with the same
// decoder the player uses, so a test knows the very samples it must hear.
#pragma once

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "cpu/types.h"

namespace recomp::testing {

// `frames` frames of a sine at `hz`, amplitude `level`, on every channel
// (the right one inverted), written as an Ogg Vorbis file.
inline void write_ogg_tone(const std::filesystem::path& path, int channels, long rate, std::size_t frames,
                           double hz = 441.0, double level = 0.5) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, rate, 0.5f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1234);
  FILE* out = std::fopen(path.c_str(), "wb");
  const auto write_pages = [&](bool flush) {
    ogg_page og;
    while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
      std::fwrite(og.header, 1, static_cast<std::size_t>(og.header_len), out);
      std::fwrite(og.body, 1, static_cast<std::size_t>(og.body_len), out);
    }
  };
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  write_pages(true);
  float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(frames));
  for (std::size_t i = 0; i < frames; ++i)
    for (int ch = 0; ch < channels; ++ch)
      buffer[ch][i] = static_cast<float>((ch == 1 ? -level : level) * std::sin(2 * M_PI * hz * i / rate));
  vorbis_analysis_wrote(&vd, static_cast<int>(frames));
  vorbis_analysis_wrote(&vd, 0);
  ogg_packet op;
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &op)) {
      ogg_stream_packetin(&os, &op);
      write_pages(false);
    }
  }
  write_pages(true);
  std::fclose(out);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
}

// Every sample of the file, interleaved, as the decoder gives it (/32768).
inline std::vector<float> decode_ogg(const std::filesystem::path& path) {
  OggVorbis_File vf;
  std::vector<float> out;
  if (ov_fopen(path.c_str(), &vf) != 0) return out;
  char bytes[4096];
  int section = 0;
  for (long got; (got = ov_read(&vf, bytes, sizeof bytes, 0, 2, 1, &section)) > 0;)
    for (long i = 0; i + 1 < got; i += 2)
      out.push_back(static_cast<float>(static_cast<i16>(static_cast<u8>(bytes[i]) | static_cast<u8>(bytes[i + 1]) << 8)) /
                    32768.0f);
  ov_clear(&vf);
  return out;
}

}  // namespace recomp::testing
