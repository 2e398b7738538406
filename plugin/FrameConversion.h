// The per-frame pixel work: I420 to 32-bit pixels, fitting into a view with
// bars or a centred crop, and the view's black border.
#ifndef PLUGIN_FRAMECONVERSION_H_
#define PLUGIN_FRAMECONVERSION_H_

#include <cstdint>

#include "FrameData.h"

namespace frame_conversion {

const uint32_t kOpaqueBlack = 0xff000000u;  // colour bytes 0, alpha 255 in either layout

// Converts the I420 planes that source describes (data at the Y plane, at
// data_offset bytes into a region of region_size bytes) into display, 4
// bytes a pixel, B G R A unless rgba. False for an unusable frame or short
// memory; display is reallocated only when the frame size changes.
bool ConvertI420(const FrameData& source, uint64_t data_offset, uint64_t region_size, bool rgba,
                 FrameData* display);

// Fits src (sw x sh) into dst (dw x dh, rows of dw x 4 bytes), centred,
// with opaque black bars.
void ScaleToFit(uint8_t* dst, int dw, int dh, const uint8_t* src, int sw, int sh);
// Fills dst with the centred crop of src that has dst's proportions.
void ScaleToFitWithClip(uint8_t* dst, int dw, int dh, const uint8_t* src, int sw, int sh);
// True for the sizes on which libyuv's box scaler stops the process with an
// assertion: exactly 4:1 across with a whole ratio of 6, 10, 14... down
// (found by trying every size up to 96 x 40 and random ones up to 20,000).
// Very large sizes of that shape that the library copes with count too.
bool TripsBoxScaler(int sw, int sh, int w, int h);
// Opaque black on the first and last rows and, for views taller than 2, the
// first and last pixel of every other row.
void DrawBorder(uint8_t* dst, int dw, int dh);

}  // namespace frame_conversion

#endif  // PLUGIN_FRAMECONVERSION_H_
