#pragma once
// Readers tested twice over the same files: loose in a data root's folder, and packed into that
// root's archive (TBO_DD.BF in a folder that holds nothing else) with big-file mode on, as a packed
// installation reads them.
#include "framework/data_roots.h"
#include "support/test_support.h"
#include "tools/bf_writer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace test_support {

enum class DataKind { Loose, Archive };

inline std::ostream &operator<<(std::ostream &out, DataKind kind) {
    return out << (kind == DataKind::Loose ? "Loose" : "Archive");
}

// The test's name suffix for each kind.
inline std::string DataKindName(const ::testing::TestParamInfo<DataKind> &info) {
    return info.param == DataKind::Loose ? "Loose" : "Archive";
}

// Files are written into Loose() (a '/'-separated name, or any writer given Loose().Path()); Use
// then makes them the only data root's, loose or packed. The roots are cleared and big-file mode
// is switched off again when the object goes.
class DataRootOfKind {
public:
    explicit DataRootOfKind(DataKind kind) : kind_(kind), loose_("tbo_loose"), packed_("tbo_packed") {
        SetBigFileMode(false);
        ClearDataRoots();
    }
    ~DataRootOfKind() {
        SetBigFileMode(false);
        ClearDataRoots();
    }
    DataRootOfKind(const DataRootOfKind &) = delete;
    DataRootOfKind &operator=(const DataRootOfKind &) = delete;

    const TempDir &Loose() const { return loose_; }

    // False with a message when the archive cannot be written.
    bool Use(std::string &error) {
        SetBigFileMode(false);
        ClearDataRoots();
        if (kind_ == DataKind::Loose)
            return AddDataRoot((loose_.Path() + "/").c_str());
        if (!tools::PackBfFolder(loose_.Path(), packed_.Path() + "/TBO_DD.BF", error))
            return false;
        AddDataRoot((packed_.Path() + "/").c_str());
        SetBigFileMode(true);
        return true;
    }

private:
    DataKind kind_;
    TempDir loose_;
    TempDir packed_;
};

} // namespace test_support
