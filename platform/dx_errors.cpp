/*
 * Turns the display driver's numeric result codes into named errors and carries pixel formats
 * across the border between CPixelFormat and the driver's own description. A failing call hands
 * its code and method name to ThrowDirectDrawError, which looks the code up in the table, builds a
 * text in the shared buffer and leaves by exception. The two converters are near mirror images:
 * both build the result one flag at a time, and because each side stores luminance, depth and
 * stencil masks in different colour fields, a change to a field in one needs the matching change
 * in the other.
 */
#include "platform/dx_errors.h"

#include "framework/exceptions.h"

#include <cstdio>

// Searched from end to end, so the rows need no order, but a code should stand in one row: with
// two, the later name would win. The names are the DirectDraw and Direct3D constants; codes
// starting 0x8876 are the display API's own, while those starting 0x8000, 0x8004 or 0x8007 are
// general COM results. The bound must equal the number of rows. A larger one would add zero-filled
// rows, and those would match code 0 after the DD_OK row.
const DirectDrawErrorRow DirectDrawErrorTable[190] = {
    {0x00000000u, "DD_OK"},
    {0x88760005u, "DDERR_ALREADYINITIALIZED"},
    {0x8876023Eu, "DDERR_BLTFASTCANTCLIP"},
    {0x8876000Au, "DDERR_CANNOTATTACHSURFACE"},
    {0x88760014u, "DDERR_CANNOTDETACHSURFACE"},
    {0x88760249u, "DDERR_CANTCREATEDC"},
    {0x88760247u, "DDERR_CANTDUPLICATE"},
    {0x887601B3u, "DDERR_CANTLOCKSURFACE"},
    {0x88760280u, "DDERR_CANTPAGELOCK"},
    {0x88760294u, "DDERR_CANTPAGEUNLOCK"},
    {0x88760237u, "DDERR_CLIPPERISUSINGHWND"},
    {0x88760190u, "DDERR_COLORKEYNOTSET"},
    {0x88760028u, "DDERR_CURRENTLYNOTAVAIL"},
    {0x8876026Cu, "DDERR_DCALREADYCREATED"},
    {0x887602BBu, "DDERR_DEVICEDOESNTOWNSURFACE"},
    {0x88760232u, "DDERR_DIRECTDRAWALREADYCREATED"},
    {0x88760037u, "DDERR_EXCEPTION"},
    {0x88760245u, "DDERR_EXCLUSIVEMODEALREADYSET"},
    {0x887602B3u, "DDERR_EXPIRED"},
    {0x80004005u, "DDERR_GENERIC"},
    {0x8876005Au, "DDERR_HEIGHTALIGN"},
    {0x8876023Bu, "DDERR_HWNDALREADYSET"},
    {0x8876023Au, "DDERR_HWNDSUBCLASSED"},
    {0x8876024Cu, "DDERR_IMPLICITLYCREATED"},
    {0x8876005Fu, "DDERR_INCOMPATIBLEPRIMARY"},
    {0x88760064u, "DDERR_INVALIDCAPS"},
    {0x8876006Eu, "DDERR_INVALIDCLIPLIST"},
    {0x88760231u, "DDERR_INVALIDDIRECTDRAWGUID"},
    {0x88760078u, "DDERR_INVALIDMODE"},
    {0x88760082u, "DDERR_INVALIDOBJECT"},
    {0x80070057u, "DDERR_INVALIDPARAMS"},
    {0x88760091u, "DDERR_INVALIDPIXELFORMAT"},
    {0x88760243u, "DDERR_INVALIDPOSITION"},
    {0x88760096u, "DDERR_INVALIDRECT"},
    {0x88760209u, "DDERR_INVALIDSTREAM"},
    {0x88760250u, "DDERR_INVALIDSURFACETYPE"},
    {0x887600A0u, "DDERR_LOCKEDSURFACES"},
    {0x887602B2u, "DDERR_MOREDATA"},
    {0x887600AAu, "DDERR_NO3D"},
    {0x887600B4u, "DDERR_NOALPHAHW"},
    {0x8876023Fu, "DDERR_NOBLTHW"},
    {0x887600CDu, "DDERR_NOCLIPLIST"},
    {0x88760238u, "DDERR_NOCLIPPERATTACHED"},
    {0x887600D2u, "DDERR_NOCOLORCONVHW"},
    {0x887600D7u, "DDERR_NOCOLORKEY"},
    {0x887600DCu, "DDERR_NOCOLORKEYHW"},
    {0x887600D4u, "DDERR_NOCOOPERATIVELEVELSET"},
    {0x8876024Au, "DDERR_NODC"},
    {0x88760240u, "DDERR_NODDROPSHW"},
    {0x88760233u, "DDERR_NODIRECTDRAWHW"},
    {0x887600DEu, "DDERR_NODIRECTDRAWSUPPORT"},
    {0x88760235u, "DDERR_NOEMULATION"},
    {0x887600E1u, "DDERR_NOEXCLUSIVEMODE"},
    {0x887600E6u, "DDERR_NOFLIPHW"},
    {0x8876025Au, "DDERR_NOFOCUSWINDOW"},
    {0x887600F0u, "DDERR_NOGDI"},
    {0x88760239u, "DDERR_NOHWND"},
    {0x8876024Fu, "DDERR_NOMIPMAPHW"},
    {0x887600FAu, "DDERR_NOMIRRORHW"},
    {0x88760276u, "DDERR_NONONLOCALVIDMEM"},
    {0x88760258u, "DDERR_NOOPTIMIZEHW"},
    {0x88760242u, "DDERR_NOOVERLAYDEST"},
    {0x88760104u, "DDERR_NOOVERLAYHW"},
    {0x8876023Cu, "DDERR_NOPALETTEATTACHED"},
    {0x8876023Du, "DDERR_NOPALETTEHW"},
    {0x88760118u, "DDERR_NORASTEROPHW"},
    {0x88760122u, "DDERR_NOROTATIONHW"},
    {0x88760136u, "DDERR_NOSTRETCHHW"},
    {0x8876013Cu, "DDERR_NOT4BITCOLOR"},
    {0x8876013Du, "DDERR_NOT4BITCOLORINDEX"},
    {0x88760140u, "DDERR_NOT8BITCOLOR"},
    {0x88760244u, "DDERR_NOTAOVERLAYSURFACE"},
    {0x8876014Au, "DDERR_NOTEXTUREHW"},
    {0x88760246u, "DDERR_NOTFLIPPABLE"},
    {0x887600FFu, "DDERR_NOTFOUND"},
    {0x800401F0u, "DDERR_NOTINITIALIZED"},
    {0x88760259u, "DDERR_NOTLOADED"},
    {0x88760248u, "DDERR_NOTLOCKED"},
    {0x887602A8u, "DDERR_NOTPAGELOCKED"},
    {0x8876024Du, "DDERR_NOTPALETTIZED"},
    {0x8876014Fu, "DDERR_NOVSYNCHW"},
    {0x88760154u, "DDERR_NOZBUFFERHW"},
    {0x8876015Eu, "DDERR_NOZOVERLAYHW"},
    {0x88760168u, "DDERR_OUTOFCAPS"},
    {0x8007000Eu, "DDERR_OUTOFMEMORY"},
    {0x8876017Cu, "DDERR_OUTOFVIDEOMEMORY"},
    {0x8876010Eu, "DDERR_OVERLAPPINGRECTS"},
    {0x8876017Eu, "DDERR_OVERLAYCANTCLIP"},
    {0x88760180u, "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
    {0x88760241u, "DDERR_OVERLAYNOTVISIBLE"},
    {0x88760183u, "DDERR_PALETTEBUSY"},
    {0x88760234u, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {0x88760236u, "DDERR_REGIONTOOSMALL"},
    {0x8876019Au, "DDERR_SURFACEALREADYATTACHED"},
    {0x887601A4u, "DDERR_SURFACEALREADYDEPENDENT"},
    {0x887601AEu, "DDERR_SURFACEBUSY"},
    {0x887601B8u, "DDERR_SURFACEISOBSCURED"},
    {0x887601C2u, "DDERR_SURFACELOST"},
    {0x887601CCu, "DDERR_SURFACENOTATTACHED"},
    {0x887601D6u, "DDERR_TOOBIGHEIGHT"},
    {0x887601E0u, "DDERR_TOOBIGSIZE"},
    {0x887601EAu, "DDERR_TOOBIGWIDTH"},
    {0x80004001u, "DDERR_UNSUPPORTED"},
    {0x887601FEu, "DDERR_UNSUPPORTEDFORMAT"},
    {0x88760208u, "DDERR_UNSUPPORTEDMASK"},
    {0x8876024Eu, "DDERR_UNSUPPORTEDMODE"},
    {0x88760219u, "DDERR_VERTICALBLANKINPROGRESS"},
    {0x887602B7u, "DDERR_VIDEONOTACTIVE"},
    {0x8876021Cu, "DDERR_WASSTILLDRAWING"},
    {0x8876024Bu, "DDERR_WRONGMODE"},
    {0x88760230u, "DDERR_XALIGN"},
    {0x887602BCu, "D3DERR_BADMAJORVERSION"},
    {0x887602BDu, "D3DERR_BADMINORVERSION"},
    {0x887602C1u, "D3DERR_INVALID_DEVICE"},
    {0x887602C2u, "D3DERR_INITFAILED"},
    {0x887602C3u, "D3DERR_DEVICEAGGREGATED"},
    {0x887602C6u, "D3DERR_EXECUTE_CREATE_FAILED"},
    {0x887602C7u, "D3DERR_EXECUTE_DESTROY_FAILED"},
    {0x887602C8u, "D3DERR_EXECUTE_LOCK_FAILED"},
    {0x887602C9u, "D3DERR_EXECUTE_UNLOCK_FAILED"},
    {0x887602CAu, "D3DERR_EXECUTE_LOCKED"},
    {0x887602CBu, "D3DERR_EXECUTE_NOT_LOCKED"},
    {0x887602CCu, "D3DERR_EXECUTE_FAILED"},
    {0x887602CDu, "D3DERR_EXECUTE_CLIPPED_FAILED"},
    {0x887602D0u, "D3DERR_TEXTURE_NO_SUPPORT"},
    {0x887602D1u, "D3DERR_TEXTURE_CREATE_FAILED"},
    {0x887602D2u, "D3DERR_TEXTURE_DESTROY_FAILED"},
    {0x887602D3u, "D3DERR_TEXTURE_LOCK_FAILED"},
    {0x887602D4u, "D3DERR_TEXTURE_UNLOCK_FAILED"},
    {0x887602D5u, "D3DERR_TEXTURE_LOAD_FAILED"},
    {0x887602D6u, "D3DERR_TEXTURE_SWAP_FAILED"},
    {0x887602D7u, "D3DERR_TEXTURE_LOCKED"},
    {0x887602D8u, "D3DERR_TEXTURE_NOT_LOCKED"},
    {0x887602D9u, "D3DERR_TEXTURE_GETSURF_FAILED"},
    {0x887602DAu, "D3DERR_MATRIX_CREATE_FAILED"},
    {0x887602DBu, "D3DERR_MATRIX_DESTROY_FAILED"},
    {0x887602DCu, "D3DERR_MATRIX_SETDATA_FAILED"},
    {0x887602DDu, "D3DERR_MATRIX_GETDATA_FAILED"},
    {0x887602DEu, "D3DERR_SETVIEWPORTDATA_FAILED"},
    {0x887602DFu, "D3DERR_INVALIDCURRENTVIEWPORT"},
    {0x887602E0u, "D3DERR_INVALIDPRIMITIVETYPE"},
    {0x887602E1u, "D3DERR_INVALIDVERTEXTYPE"},
    {0x887602E2u, "D3DERR_TEXTURE_BADSIZE"},
    {0x887602E3u, "D3DERR_INVALIDRAMPTEXTURE"},
    {0x887602E4u, "D3DERR_MATERIAL_CREATE_FAILED"},
    {0x887602E5u, "D3DERR_MATERIAL_DESTROY_FAILED"},
    {0x887602E6u, "D3DERR_MATERIAL_SETDATA_FAILED"},
    {0x887602E7u, "D3DERR_MATERIAL_GETDATA_FAILED"},
    {0x887602E8u, "D3DERR_INVALIDPALETTE"},
    {0x887602E9u, "D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY"},
    {0x887602EAu, "D3DERR_ZBUFF_NEEDS_VIDEOMEMORY"},
    {0x887602EBu, "D3DERR_SURFACENOTINVIDMEM"},
    {0x887602EEu, "D3DERR_LIGHT_SET_FAILED"},
    {0x887602EFu, "D3DERR_LIGHTHASVIEWPORT"},
    {0x887602F0u, "D3DERR_LIGHTNOTINTHISVIEWPORT"},
    {0x887602F8u, "D3DERR_SCENE_IN_SCENE"},
    {0x887602F9u, "D3DERR_SCENE_NOT_IN_SCENE"},
    {0x887602FAu, "D3DERR_SCENE_BEGIN_FAILED"},
    {0x887602FBu, "D3DERR_SCENE_END_FAILED"},
    {0x88760302u, "D3DERR_INBEGIN"},
    {0x88760303u, "D3DERR_NOTINBEGIN"},
    {0x88760304u, "D3DERR_NOVIEWPORTS"},
    {0x88760305u, "D3DERR_VIEWPORTDATANOTSET"},
    {0x88760306u, "D3DERR_VIEWPORTHASNODEVICE"},
    {0x88760307u, "D3DERR_NOCURRENTVIEWPORT"},
    {0x88760800u, "D3DERR_INVALIDVERTEXFORMAT"},
    {0x88760802u, "D3DERR_COLORKEYATTACHED"},
    {0x8876080Cu, "D3DERR_VERTEXBUFFEROPTIMIZED"},
    {0x8876080Du, "D3DERR_VBUF_CREATE_FAILED"},
    {0x8876080Eu, "D3DERR_VERTEXBUFFERLOCKED"},
    {0x8876080Fu, "D3DERR_VERTEXBUFFERUNLOCKFAILED"},
    {0x88760816u, "D3DERR_ZBUFFER_NOTPRESENT"},
    {0x88760817u, "D3DERR_STENCILBUFFER_NOTPRESENT"},
    {0x88760818u, "D3DERR_WRONGTEXTUREFORMAT"},
    {0x88760819u, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {0x8876081Au, "D3DERR_UNSUPPORTEDCOLORARG"},
    {0x8876081Bu, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {0x8876081Cu, "D3DERR_UNSUPPORTEDALPHAARG"},
    {0x8876081Du, "D3DERR_TOOMANYOPERATIONS"},
    {0x8876081Eu, "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {0x8876081Fu, "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {0x88760821u, "D3DERR_CONFLICTINGRENDERSTATE"},
    {0x88760822u, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {0x88760823u, "D3DERR_TOOMANYPRIMITIVES"},
    {0x88760824u, "D3DERR_INVALIDMATRIX"},
    {0x88760825u, "D3DERR_TOOMANYVERTICES"},
    {0x88760826u, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {0x88760834u, "D3DERR_INVALIDSTATEBLOCK"},
    {0x88760835u, "D3DERR_INBEGINSTATEBLOCK"},
    {0x88760836u, "D3DERR_NOTINBEGINSTATEBLOCK"},
};

namespace {

// The process's message buffer; every text written into it is cut to fit.
char MessageBuffer[1024];

} // namespace

// Does not return, whatever the code, even for 0 (DD_OK), so callers test for failure first. For
// 0x887601C2 from a method "Flip" the text is "Direct Draw (DDERR_SURFACELOST) : Flip" and a line
// end.
void ThrowDirectDrawError(const char *method, int32_t code) {
    // Emptied first because a code without a row writes nothing below; otherwise the exception
    // would carry the text of the previous error.
    MessageBuffer[0] = '\0';
    // The codes are compared unsigned: failures have the top bit set, so as int32_t they are
    // negative, while the table holds them as plain 32-bit patterns.
    for (const DirectDrawErrorRow &row : DirectDrawErrorTable)
        if (row.code == static_cast<uint32_t>(code))
            std::snprintf(MessageBuffer, sizeof MessageBuffer, "Direct Draw (%s) : %s\n", row.name,
                          method ? method : "");
    // The code travels beside the text, so an error the table doesn't know can still be told apart
    // by its number.
    throw Zarnex::CDirectDrawException(MessageBuffer, code);
}

// Each kind of format adds its flag and fills the fields the driver reads for that kind. The
// driver's description reuses the same few fields for different meanings, so the order of the
// blocks matters when several flags are set: a later block overwrites what an earlier one put in a
// shared field.
host::DDPIXELFORMAT PixelFormatToDD(const CPixelFormat &format) {
    host::DDPIXELFORMAT dd;
    if (format.flags & kPixelFourCC) {
        dd.flags |= host::DDPF_FOURCC;
        dd.fourCC = format.fourCC;
    }
    if (format.flags & kPixelRgb) {
        dd.flags |= host::DDPF_RGB;
        dd.bitCount = format.bitCount;
        dd.redMask = format.redMask;
        dd.greenMask = format.greenMask;
        dd.blueMask = format.blueMask;
    }
    // Luminance has a single mask, which CPixelFormat keeps in blue and the driver expects in the
    // red field. PixelFormatFromDD moves it back.
    if (format.flags & kPixelLuminance) {
        dd.flags |= host::DDPF_LUMINANCE;
        dd.bitCount = format.bitCount;
        dd.redMask = format.blueMask;
    }
    if (format.flags & kPixelAlpha) {
        dd.flags |= host::DDPF_ALPHAPIXELS;
        dd.alphaMask = format.alphaMask;
    }
    // CPixelFormat holds the depth mask in alpha; the driver takes it in the green field. The bit
    // count is worked out from the mask and replaces format.bitCount: a mask of 0xFFFF gives 16.
    if (format.flags & kPixelDepth) {
        dd.flags |= host::DDPF_ZBUFFER;
        dd.bitCount = CountMaskBits(format.alphaMask);
        dd.greenMask = format.alphaMask;
    }
    // The stencil mask comes from red and goes to the blue field, while the red field receives its
    // width in bits: 0xFF000000 gives 8. Green is left alone, so the depth mask set just above
    // survives in a combined depth and stencil format.
    if (format.flags & kPixelStencil) {
        dd.flags |= host::DDPF_STENCILBUFFER;
        dd.redMask = CountMaskBits(format.redMask);
        dd.blueMask = format.redMask;
    }
    // The driver marks a paletted format as RGB plus an index flag for its depth. Masks have no
    // meaning here, as pixels are palette indexes.
    if (format.flags & kPixelPaletted) {
        dd.flags |= host::DDPF_RGB;
        dd.bitCount = format.bitCount;
        switch (format.bitCount) {
        case 1:
            dd.flags |= host::DDPF_PALETTEINDEXED1;
            break;
        case 2:
            dd.flags |= host::DDPF_PALETTEINDEXED2;
            break;
        case 4:
            dd.flags |= host::DDPF_PALETTEINDEXED4;
            break;
        case 8:
            dd.flags |= host::DDPF_PALETTEINDEXED8;
            break;
        // Another depth has no index flag to set, and the result then reads as plain RGB.
        default:
            break;
        }
    }
    return dd;
}

// Gathers flags and masks in locals, then builds the format in one go. The red, green, blue and
// alpha locals follow CPixelFormat's use of them, so red may end up as a stencil mask and alpha as
// a depth mask.
CPixelFormat PixelFormatFromDD(const host::DDPIXELFORMAT &dd) {
    uint32_t flags = 0, fourCC = 0, red = 0, green = 0, blue = 0, alpha = 0;
    const uint32_t bits = dd.bitCount;
    if (dd.flags & host::DDPF_FOURCC) {
        flags |= kPixelFourCC;
        fourCC = dd.fourCC;
    }
    // Includes the indexed-to-8 kind, which PixelFormatToDD doesn't produce but a driver may
    // report.
    constexpr uint32_t kIndexed = host::DDPF_PALETTEINDEXED1 | host::DDPF_PALETTEINDEXED2 |
                                  host::DDPF_PALETTEINDEXED4 | host::DDPF_PALETTEINDEXED8 |
                                  host::DDPF_PALETTEINDEXEDTO8;
    // Must come before the RGB test: paletted formats carry DDPF_RGB too and would otherwise be
    // taken for true colour. Returning here drops the masks and any further flags except FourCC.
    if (dd.flags & kIndexed)
        return CPixelFormat(bits, flags | kPixelPaletted, fourCC, 0, 0, 0, 0);
    if (dd.flags & host::DDPF_RGB) {
        flags |= kPixelRgb;
        red = dd.redMask;
        green = dd.greenMask;
        blue = dd.blueMask;
    }
    if (dd.flags & host::DDPF_LUMINANCE) {
        flags |= kPixelLuminance;
        blue = dd.redMask;
    }
    // For the bump kinds just the flags are noted; these two tests copy no masks.
    if (dd.flags & host::DDPF_BUMPDUDV)
        flags |= kPixelBump;
    if (dd.flags & host::DDPF_BUMPLUMINANCE)
        flags |= kPixelBump | kPixelLuminance;
    // Both driver flags, alpha beside colour and alpha alone, become kPixelAlpha. The difference
    // is lost: PixelFormatToDD writes either back as DDPF_ALPHAPIXELS.
    if (dd.flags & (host::DDPF_ALPHAPIXELS | host::DDPF_ALPHA)) {
        flags |= kPixelAlpha;
        alpha = dd.alphaMask;
    }
    // Takes the mask from the blue field. The width in the red field is not read, since
    // PixelFormatToDD can count it again from the mask.
    if (dd.flags & host::DDPF_STENCILBUFFER) {
        flags |= kPixelStencil;
        red = dd.blueMask;
    }
    // Runs after the alpha test because both write the same local: where both flags are set, the
    // depth mask wins.
    if (dd.flags & host::DDPF_ZBUFFER) {
        flags |= kPixelDepth;
        alpha = dd.greenMask;
    }
    // Here no mask is read; depth is taken to fill the whole pixel, so 16 bits give 0xFFFF. At 32
    // the mask is written out, because shifting a 32-bit value by 32 is undefined in C++.
    if (dd.flags & host::DDPF_ZPIXELS) {
        flags |= kPixelDepth;
        alpha = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    }
    return CPixelFormat(bits, flags, fourCC, red, green, blue, alpha);
}
