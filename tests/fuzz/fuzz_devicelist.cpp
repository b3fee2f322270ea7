// The device list: whatever the file holds, every device read passes the
// rules, and the list written and read back is the same list, without a
// problem.

#include "fuzz/fuzzsupport.h"
#include "settings/devicelist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList problems;
    const DeviceList list = DeviceList::parse(fuzz::bytesOf(data, size), &problems);
    for (const DeviceEntry &e : list.entries) {
        FUZZ_CHECK(!DeviceList::checkName(e.name));
        FUZZ_CHECK(DeviceList::portOf(e.port) == e.port);
        FUZZ_CHECK(DeviceList::usersOffered(e.users));
        FUZZ_CHECK(e.archiveName.isEmpty() || !DeviceList::checkName(e.archiveName));
        // One entry per name, whatever the case.
        FUZZ_CHECK(list.find(e.name) == &e);
    }
    QStringList again;
    const DeviceList back = DeviceList::parse(list.text(), &again);
    FUZZ_CHECK(again.isEmpty());
    FUZZ_CHECK(back.entries == list.entries);
    FUZZ_CHECK(back.text() == list.text());
    return 0;
}
