// Writes the demo's address list: one entry as the user types it in the
// address-list dialog, address and port only. The utility's first LAN search
// then finds the device there and fills in its serial number, name and model.
//
//   qubo-demo-address-list FILE ADDRESS PORT

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/store/AddressList.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: qubo-demo-address-list FILE ADDRESS PORT\n");
        return 2;
    }
    SetAddressListFile(argv[1]);
    AddressListEntry e;
    const std::string address = argv[2];
    e.SetAddress(std::u16string(address.begin(), address.end()));
    e.nPort = std::atoi(argv[3]);
    if (SaveAddressList({e}) != 1) {
        std::fprintf(stderr, "qubo-demo-address-list: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
