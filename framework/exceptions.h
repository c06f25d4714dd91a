#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Zarnex {

// The engine's exception: built from a text, which `what` returns.
class CException : public std::runtime_error {
public:
    explicit CException(const std::string& text) : std::runtime_error(text) {}
};

// A failing DirectX-style call of the platform layer, with its result code.
class CDirectXException : public CException {
public:
    CDirectXException(const std::string& text, int32_t result) : CException(text), result_(result) {}
    int32_t GetResult() const { return result_; }

private:
    int32_t result_;
};

class CDirectInputException : public CDirectXException {
public:
    using CDirectXException::CDirectXException;
};

class CDirectDrawException : public CDirectXException {
public:
    using CDirectXException::CDirectXException;
};

} // namespace Zarnex
