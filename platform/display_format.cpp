#include "platform/display_format.h"

// "r5g6b5", spelled out rather than looked up so that no other file's initialisation order matters.
CPixelFormat ScreenFormat(16, kPixelRgb, 0, 0xF800, 0x07E0, 0x001F, 0);
CPixelFormat Alpha16TextureFormat;
CPixelFormat BestAlphaTextureFormat;

uint8_t Software3D = 1;
uint8_t SoftwareWarp = 1;
