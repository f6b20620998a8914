// Placeholder until the record files land.
#include "console/record_file.h"

#include "console/run_error.h"

namespace orbctl {

struct RecordFiles::Channel {};

RecordFiles::RecordFiles(const DataDrive& drive) : drive_(drive) {}
RecordFiles::~RecordFiles() = default;
void RecordFiles::openForWrite(std::string_view, int) { throw RunError(ErrorCode::DiskNotReady); }
void RecordFiles::openForRead(std::string_view, int) { throw RunError(ErrorCode::DiskNotReady); }
void RecordFiles::writeRecord(int, std::initializer_list<RecordItem>) {}
void RecordFiles::readRecord(int, std::initializer_list<RecordTarget>) {}
void RecordFiles::closeFile(int) {}
void RecordFiles::abandonAll() noexcept {}

}  // namespace orbctl
