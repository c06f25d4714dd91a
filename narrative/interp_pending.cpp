// Operations of the interpreter that are not built yet. Each answers by throwing, so nothing can
// take it for working behaviour; this file disappears as they are built.
#include "narrative/interp.h"

#include <stdexcept>
#include <string>

namespace {
[[noreturn]] void NotBuilt(const char *what) {
    throw std::logic_error(std::string(what) + ": not built yet");
}
} // namespace

// interpreter core
CInterp::CInterp(CAEngine *, CLevelWorld *, const char *, uint32_t, uint32_t, uint32_t) { NotBuilt("CInterp"); }
CInterp::CInterp(CAEngine *, CLevelWorld *, const char *, bool) { NotBuilt("CInterp"); }
CInterp::~CInterp() = default;
void CInterpScope::Clear() { NotBuilt("CInterpScope::Clear"); }
int32_t CInterp::Step(bool) { NotBuilt("Step"); }
int32_t CInterp::RunList(CObjList &) { NotBuilt("RunList"); }
int32_t CInterp::ResumeList(CObjList &, const CNamedObject *, bool &) { NotBuilt("ResumeList"); }
bool CInterp::StartCtr(int32_t, bool) { NotBuilt("StartCtr"); }
void CInterp::SetPendingMovie(const char *) { NotBuilt("SetPendingMovie"); }
int32_t CInterp::EndMovie() { NotBuilt("EndMovie"); }
void CInterp::PauseClock() { NotBuilt("PauseClock"); }
void CInterp::ResumeClock() { NotBuilt("ResumeClock"); }
double CInterp::ReadClock() const { NotBuilt("ReadClock"); }
bool CInterp::AddQuestStartListener(CNamedCallback *) { NotBuilt("AddQuestStartListener"); }
bool CInterp::AddQuestEndListener(CNamedCallback *) { NotBuilt("AddQuestEndListener"); }
bool CInterp::AddCtrStartCallback(CNamedCallback *) { NotBuilt("AddCtrStartCallback"); }
bool CInterp::AddCtrEndCallback(CNamedCallback *) { NotBuilt("AddCtrEndCallback"); }
bool CInterp::FireQuestStart() { NotBuilt("FireQuestStart"); }
bool CInterp::FireQuestEnd() { NotBuilt("FireQuestEnd"); }
uint32_t CInterp::GetVar(int32_t) const { NotBuilt("GetVar"); }
bool CInterp::SetVar(int32_t, uint32_t) { NotBuilt("SetVar"); }
bool CInterp::FindConstant(const char *, int32_t, int32_t &) const { NotBuilt("FindConstant"); }
bool CInterp::FindVariable(const char *, int32_t, int32_t &) const { NotBuilt("FindVariable"); }
void CInterp::ResolveOperand(const CScriptOperand *, int32_t, int32_t &, const char **) const { NotBuilt("ResolveOperand"); }
bool CInterp::StartFight(int32_t, int32_t) { NotBuilt("StartFight"); }
bool CInterp::IsCombatDone(int32_t) const { NotBuilt("IsCombatDone"); }
bool CInterp::HasStoppedTurning(int32_t) const { NotBuilt("HasStoppedTurning"); }
bool CInterp::IsVoiceLineShown() const { NotBuilt("IsVoiceLineShown"); }
void CInterp::BeginCtr() { NotBuilt("BeginCtr"); }
bool CInterp::StepCtr() { NotBuilt("StepCtr"); }
int32_t CInterp::FinishCtr() { NotBuilt("FinishCtr"); }
void CInterp::RefreshPublicValues() { NotBuilt("RefreshPublicValues"); }
void CInterp::ResetClock() { NotBuilt("ResetClock"); }

// loading and saving
int32_t CInterp::LoadScripts(int32_t, bool) { NotBuilt("LoadScripts"); }
bool CInterp::LoadGameHeader() { NotBuilt("LoadGameHeader"); }
int32_t CInterp::LoadQuestHeader(int32_t, bool) { NotBuilt("LoadQuestHeader"); }
bool CInterp::LoadChapter() { NotBuilt("LoadChapter"); }
int32_t CInterp::Restore() { NotBuilt("Restore"); }
bool CInterp::GetRestoredPosition(uint32_t &, uint32_t &, uint32_t &, int32_t &) const { NotBuilt("GetRestoredPosition"); }
bool CInterp::Save() { NotBuilt("Save"); }

// compiling declarations
bool CInterp::CompileEvents(CNarrativeParser &, int32_t, CObjList &, bool, int32_t) { NotBuilt("CompileEvents"); }
bool CInterp::CompileDialogs(CNarrativeParser &, int32_t) { NotBuilt("CompileDialogs"); }
bool CInterp::CompileCombats(CNarrativeParser &, int32_t) { NotBuilt("CompileCombats"); }
bool CInterp::CompileTalkLines(int32_t, CObjList &, CObjList &) { NotBuilt("CompileTalkLines"); }

// compiling and running statements
void CInterp::CompileBlocks(CNarrativeParser &, int32_t) { NotBuilt("CompileBlocks"); }
bool CInterp::CompileStatementList(CNarrativeParser &, int32_t, CObjList &, CObjList &) { NotBuilt("CompileStatementList"); }
bool CInterp::CompileCtrBlocks(CNarrativeParser &, int32_t) { NotBuilt("CompileCtrBlocks"); }
CExternArg CInterpOperand::Evaluate(CInterp &, int32_t) { NotBuilt("CInterpOperand::Evaluate"); }
int32_t CInterpOperand::Execute(CInterp &, int32_t) { NotBuilt("CInterpOperand::Execute"); }
int32_t CExternCall::Execute(CInterp &, int32_t) { NotBuilt("CExternCall::Execute"); }
CExternArg CExternCall::Evaluate(CInterp &, int32_t) { NotBuilt("CExternCall::Evaluate"); }
bool CInterpStatement::Execute(CInterp &, bool) { NotBuilt("CInterpStatement::Execute"); }
bool CInterpStatement::Save(CInterp &) { NotBuilt("CInterpStatement::Save"); }
bool CInterpOperation::Execute(CInterp &, bool) { NotBuilt("CInterpOperation::Execute"); }
bool CScriptHandler::Test(CInterp &, bool) { NotBuilt("CScriptHandler::Test"); }
