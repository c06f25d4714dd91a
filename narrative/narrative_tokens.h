#pragma once
// The lexical tables of the narrative script language (.snr): keywords, section names, comparison
// operators and operand prefixes. Positions in these tables are stored in the parsed records, so
// their order is part of the format.
#include <cstdint>

constexpr int32_t kNarrativeTokenCount = 86;
constexpr int32_t kNarrativeSectionCount = 10;
constexpr int32_t kNarrativeOperatorCount = 8;
constexpr int32_t kOperandPrefixCount = 6;

// Searched in this order; a keyword is reported by its index.
extern const char *const NarrativeTokens[kNarrativeTokenCount];
extern const char *const NarrativeSections[kNarrativeSectionCount];
// Index 1 to 8; entry 0 is unused.
extern const char *const NarrativeOperators[kNarrativeOperatorCount + 1];
// One character each: "#", "@", "$", "_", "/", "%".
extern const char OperandPrefixes[kOperandPrefixCount];

enum NarrativeToken : int32_t {
    TokIF,
    TokNOT,
    TokENDIF,
    TokSECTION,
    TokSET,
    TokADD,
    TokSUB,
    TokMUL,
    TokDIV,
    TokDIALOG,
    TokPRIMTRIG,
    TokSECTRIG,
    TokSTAND,
    TokRETOUR,
    TokFIN,
    TokSUJET,
    TokGIVE,
    TokGIVEM,
    TokUSE,
    TokUSEM,
    TokACTION,
    TokSAVE,
    TokRET_ACT_N,
    TokRET_ACT_P,
    TokACTOBJ,
    TokRET_AOB_N,
    TokRET_AOB_P,
    TokRET_TC_N,
    TokRET_TC_P,
    TokTALK,
    TokITEM,
    TokEXPLORE,
    TokPICK,
    TokCOMMENT,
    TokSOUND,
    TokTRIGGER,
    TokDIST,
    TokORIENT,
    TokENTITE,
    TokID,
    TokATTACK,
    TokFIGHT,
    TokTEST,
    TokBASEDOC,
    TokBASEJEU,
    TokBREAK,
    TokSTATUS,
    TokCAMERA,
    TokAREA,
    TokPERSIST,
    TokRANDOM,
    TokDELAY,
    TokHEIGHT,
    TokANIM,
    TokONEVENT,
    TokONDIALOG,
    TokLWEAPON,
    TokRWEAPON,
    TokLIST,
    TokBOX,
    TokTARGET,
    TokONFIGHT,
    TokCTR,
    TokPROG,
    TokSYNCSTATE,
    TokSYNCFX,
    TokSYNCTIME,
    TokSYNCPULSE,
    TokSYNCFIGHT,
    TokSYNCGOTO,
    TokSYNCORIENT,
    TokSYNCCOMM,
    TokRUN,
    TokENDC,
    TokOVER,
    TokCPC,
    TokACCESS,
    TokOPPONENT,
    TokPICK_CAD,
    TokPAUSE,
    TokDEAD,
    TokAATARGET,
    TokFX,
    TokFXFRAME,
    TokFXSYNC,
    TokSYNC,
};

enum NarrativeSection : int32_t {
    SecEND,
    SecDECLARE,
    SecMACRO,
    SecINIT,
    SecLOOP,
    SecEXIT,
    SecDIALOG,
    SecEVENTS,
    SecCOMBATS,
    SecCTR,
};

// Codes 1-6 are the comparisons stored in conditions; "&" and "|" only join conditions.
enum NarrativeOperator : int32_t {
    OpEqual = 1,
    OpNotEqual,
    OpGreater,
    OpLess,
    OpGreaterEqual,
    OpLessEqual,
    OpAnd,
    OpOr,
};

enum OperandPrefix : int32_t {
    PrefixExternCall,
    PrefixExternValue,
    PrefixVariable,
    PrefixConstant,
    PrefixSlash,
    PrefixPercent,
};
