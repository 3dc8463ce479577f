#pragma once
// While one is held, the calling thread obeys file permissions even as root:
// the rights to pass over them leave its effective capabilities, and come
// back when the scope ends.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qubotest {

class WithoutFileRights {
public:
    WithoutFileRights() {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0) return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        m_held = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutFileRights() {
        if (m_held) syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutFileRights(const WithoutFileRights&) = delete;
    WithoutFileRights& operator=(const WithoutFileRights&) = delete;

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_saved[2]{};
    bool m_held = false;
};

}  // namespace qubotest
