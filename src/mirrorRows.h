// mirrorRows: reverses the pixel order of every row of a packed RGB image, the
// one pass the camera view makes over each new frame. A portable loop plus
// SSSE3 and AVX2 versions; the fastest one the running CPU supports is chosen
// at run time, whatever flags the program was built with. Relies on nothing
// but the compiler (GCC/Clang target attributes and __builtin_cpu_supports).
//   [X] every width and height, row tails included, byte-exact on every path
//   [ ] src and dst may not overlap
#pragma once

enum class MirrorPath { Portable, SSSE3, AVX2 };

// True when the running CPU can execute the given path (Portable always can).
bool mirrorPathAvailable(MirrorPath path);
// The path mirrorRowsBest uses: the fastest available one.
MirrorPath mirrorBestPath();
// Pixel c of each row of the width x height RGB image src lands at width - 1 - c
// of the same row of dst, using the given path, which must be available.
void mirrorRowsWith(MirrorPath path, const unsigned char* src, unsigned char* dst, int width,
                    int height);
// The same with the fastest available path.
void mirrorRowsBest(const unsigned char* src, unsigned char* dst, int width, int height);
