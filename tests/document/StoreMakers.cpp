#include "StoreMakers.h"

#include <HEData.h>
#include <HEDataStore.h>

std::vector<StoreMaker> AllStores() {
    return {
        {"HEData",
         [](const std::vector<unsigned char>& bytes) -> std::unique_ptr<Store> {
             return std::make_unique<HEDataStore>(std::make_unique<HEData>(bytes.data(), int32_t(bytes.size())));
         }},
    };
}
