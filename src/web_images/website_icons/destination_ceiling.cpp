#include "web_images/website_icons/destination_ceiling.h"

#include <utility>

namespace pinnacove::web_images {

using framework::http::AddressClass;

int DestinationCeiling::Rank(AddressClass addressClass) {
    switch (addressClass) {
        case AddressClass::Public:
            return 0;
        case AddressClass::Cgnat:
            return 1;
        case AddressClass::Private:
        case AddressClass::UniqueLocal:
            return 2;
        case AddressClass::LinkLocal:
            return 3;
        case AddressClass::Loopback:
            return 4;
        case AddressClass::Multicast:
        case AddressClass::Unspecified:
            break;
    }
    return -1;
}

bool DestinationCeiling::Admit(AddressClass addressClass) {
    const int rank = Rank(addressClass);
    if (rank < 0) return false;
    if (m_open.exchange(false)) {
        m_ceiling = rank;
        return true;
    }
    const int ceiling = m_ceiling.load();
    return rank <= (ceiling < 0 ? 0 : ceiling);
}

void DestinationCeiling::Close() {
    m_open = false;
}

framework::http::DestinationPolicy CeilingPolicy(
    std::shared_ptr<DestinationCeiling> ceiling,
    std::function<AddressClass(const framework::http::IpAddress&)> classify) {
    framework::http::DestinationPolicy policy;
    policy.classify = classify ? std::move(classify) : framework::http::ClassifyAddress;
    policy.admit = [ceiling = std::move(ceiling)](AddressClass addressClass) { return ceiling->Admit(addressClass); };
    return policy;
}

}  // namespace pinnacove::web_images
