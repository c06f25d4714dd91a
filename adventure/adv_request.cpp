/*
 * Builds the journal-entry request, which takes ownership of its scene record and zeroes Arg1 to
 * Arg3.
 */
#include "adventure/adv_request.h"

#include "docdb/bj_info.h"

CAdvRequest::CAdvRequest(int32_t textBlock, std::unique_ptr<CBJInfo> record)
    : CNamedObject(nullptr, ReqJournalEntry, 0), Arg0(textBlock), Arg1(0), Arg2(0), Arg3(0),
      Record(std::move(record)) {}

CAdvRequest::~CAdvRequest() = default;
