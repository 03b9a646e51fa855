#pragma once
// Writes JPEG files with libjpeg-turbo from raw samples, for the decoder tests
// and benchmarks: pictures made here, in any channel layout the library writes;
// and reads them back with libjpeg-turbo alone, the peer they are held to.
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

struct JpegTestPicture {
  int width = 0;
  int height = 0;
  int components = 3;
  J_COLOR_SPACE input = JCS_RGB;    // layout of `samples`
  J_COLOR_SPACE stored = JCS_YCbCr;  // colour space in the file
  bool adobeMarker = false;
  bool fullSampling = false;  // every channel at full resolution
  int quality = 85;
  std::vector<uint8_t> samples;  // width * height * components, rows top to bottom
};

inline std::vector<uint8_t> writeTestJpeg(const JpegTestPicture& picture) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = picture.components;
  info.in_color_space = picture.input;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, picture.stored);
  info.write_Adobe_marker = picture.adobeMarker;
  jpeg_set_quality(&info, picture.quality, TRUE);
  if (picture.fullSampling)
    for (int i = 0; i < info.num_components; ++i) info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  const size_t rowBytes = static_cast<size_t>(picture.width) * picture.components;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture.samples.data() + info.next_scanline * rowBytes);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

// libjpeg-turbo alone, from memory: the whole picture in the output colour
// space `space`, rows of width * bytesPerPixel bytes packed from `out` on, in
// rec_outbuf_height rows per call.
inline void readTestJpeg(const std::vector<uint8_t>& file, J_COLOR_SPACE space, int bytesPerPixel, uint8_t* out) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = space;
  jpeg_start_decompress(&info);
  const size_t rowBytes = static_cast<size_t>(info.output_width) * bytesPerPixel;
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[4];
    JDIMENSION count = std::min<JDIMENSION>(4, info.output_height - info.output_scanline);
    count = std::min<JDIMENSION>(count, info.rec_outbuf_height);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = out + (info.output_scanline + i) * rowBytes;
    jpeg_read_scanlines(&info, rows, count);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}
