#pragma once
// GLSL 3.30 sources of the renderer's programs and the helper that builds them.
//
// Mesa's llvmpipe runs every branch of a shader for every fragment and compiles large shaders
// slowly, so the programs are small and take per-fruit looks as uniform arrays rather than
// branching on the fruit.

#include "art/looks.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace mv {

// Shared pieces; a program's sources are glslVersion first, then what it needs.
extern const char* const glslVersion;
extern const char* const glslNoise;        // hash1, noise
extern const char* const glslMeshLighting; // mesh inputs, bump mapping, lighting constants

extern const char* const boardVertexShader;
extern const char* const boardFragmentShader;
extern const char* const meshVertexShader;
extern const char* const skinFragmentShader;  // peel, leaves, stems, bomb parts
extern const char* const fleshFragmentShader; // the flat face of a cut half
extern const char* const glowFragmentShader;  // inflated back faces of a bonus fruit
extern const char* const spriteVertexShader;
extern const char* const spriteFragmentShader;
// Put before spriteFragmentShader: the program for every SpriteMode; without it, only Atlas.
extern const char* const spriteModesDefine;
extern const char* const trailVertexShader;
extern const char* const trailFragmentShader;
extern const char* const textVertexShader; // UI strings with their drop shadow
extern const char* const textFragmentShader;
extern const char* const uiVertexShader;
extern const char* const uiFragmentShader;
// Put before uiFragmentShader: the program for boxes only, without the icons' atlas fetch
// (llvmpipe would make it for every pixel of every box).
extern const char* const uiBoxDefine;

// Sprite program modes.
enum class SpriteMode : int { Atlas = 0, Confetti = 1, Text = 2, TextShadow = 3, Plain = 4 };

// UI program kinds; UI text has a program of its own.
enum class UiKind : int { Box = 0, Icon = 1 };

// Compiles and links; 0 and `error` (with the compiler's log) on failure. Needs a current
// context.
uint32_t buildProgram(const char* name, std::initializer_list<const char*> vertex,
                      std::initializer_list<const char*> fragment, std::string& error);

} // namespace mv
