// The community API client is built on top of qm_core; its modules land here.
namespace qm::api {}
