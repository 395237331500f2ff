/*
 * Turns an instance into JSON through its describe record, so the three forms share one set of
 * keys.
 */
#include "core/instances/instance.hpp"

namespace qm::core {

void serialize_instance(json::Writer& writer, const Instance& instance) { json::write(writer, instance); }

std::string instance_reply(Instance instance) { return json::to_json(instance); }

std::string instance_file_text(const Instance& instance) { return json::to_json(instance, json::Style::pretty); }

}  // namespace qm::core
