#include "warp/warp.h"

#include "framework/byte_reader.h"
#include "framework/datafile.h"

#include <string>

CWarp::CWarp(const char *name, const char *folder, const CPixelFormat &faceFormat,
             const CPixelFormat &depthFormat, uint32_t width, uint32_t height)
    : CNamedObject(name, 0, 0), faceFormat(faceFormat), depthFormat(depthFormat), width(width),
      height(height), folder(folder) {}

bool CWarp::Load() {
    if (state == 3)
        return true;
    std::string file = folder ? folder : "";
    file += GetName() ? GetName() : "";
    file += kWarpFaceSuffix[0];
    file += ".zbf";

    CDataFile data;
    if (!data.Open(file.c_str(), DF_READ | DF_SHARE_DENY_WRITE))
        return false;
    uint8_t header[kWarpDepthHeaderSize];
    const bool read = data.Read(header, sizeof header);
    data.Close();
    if (!read)
        return false;

    CByteReader reader(header, sizeof header);
    const float x = reader.ReadF32("warp position x");
    const float y = reader.ReadF32("warp position y");
    const float z = reader.ReadF32("warp position z");
    position = Vec3(x, y, z);
    state = 3;
    return true;
}
