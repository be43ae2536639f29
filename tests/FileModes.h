// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// While one lives, a file's or folder's mode keeps the calling thread out as
// it keeps out any other user, even when the tests run as root (as CI does):
// root reads and lists whatever the modes say only through the capabilities
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH, which are taken out of the
// thread's effective set and put back at the end. They stay permitted, so
// nothing else changes, and capabilities belong to a thread, so no other
// thread of the test is touched. For anyone else it does nothing.
class FileModesApply
{
public:
    FileModesApply()
    {
        if (geteuid() != 0) {
            m_applies = true;
            return;
        }
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
        m_applies = m_lowered;
    }
    ~FileModesApply()
    {
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_saved);
    }
    FileModesApply(const FileModesApply &) = delete;
    FileModesApply &operator=(const FileModesApply &) = delete;

    // False only for root whose capabilities could not be lowered.
    bool applies() const { return m_applies; }

private:
    __user_cap_header_struct m_header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] {};
    bool m_lowered = false;
    bool m_applies = false;
};
