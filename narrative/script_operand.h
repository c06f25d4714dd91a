#pragma once
// The values of a parsed narrative script: one operand, and one parenthesised argument group.
#include "framework/named_object.h"

#include <cstdint>
#include <memory>

enum ScriptOperandKind : int32_t {
    OperandNone = 0, // an argument-group element that carried a prefix no context accepts
    OperandNumber = 1,
    OperandName = 2,
    OperandText = 3,
};

// name: the operand's text (a name with its prefix, an external reference from its "@", or a
// quoted text without its quotes), null for a number; id: the number; key: the kind; flags 0.
class CScriptOperand : public CNamedObject {
public:
    CScriptOperand() : CNamedObject(0, OperandNone) {}
    CScriptOperand(int32_t kind, int32_t number, const char *text) : CNamedObject(text, number, kind) {}

    void Set(int32_t kind, int32_t number, const char *text) {
        key = kind;
        id = number;
        SetName(text);
    }
    int32_t Kind() const { return key; }
    int32_t Number() const { return id; }
    const char *Text() const { return name; }
};

// One "( ... )" group: its elements in order, each of kind OperandNumber, OperandName or OperandNone.
class CScriptArgList : public CNamedObject {
public:
    CScriptArgList(int32_t elementCount, std::unique_ptr<CScriptOperand[]> elements)
        : CNamedObject(0, 0), count(elementCount), elements(std::move(elements)) {}

    int32_t count = 0;
    std::unique_ptr<CScriptOperand[]> elements;
};
