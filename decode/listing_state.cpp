#include "decode/listing.h"

namespace klarven {

ListingState listing;

}   // namespace klarven
