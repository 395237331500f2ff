#pragma once
// The proportional set size of a process and of every process under it, from /proc, and beside it
// the private dirty part: what the process wrote itself, which other programs mapping the same
// libraries do not change and the kernel cannot drop from memory without swap.
#ifdef __cplusplus
extern "C" {
#endif

struct qm_process_pss {
  int pid;
  char name[32];  // the kernel's short name of the process
  long pss_kib;
  long private_dirty_kib;
};

// Fills `out` with the root first and then everything it started, their children and so on;
// returns how many were filled (at most `capacity`).
int qm_process_tree_pss(int root, struct qm_process_pss* out, int capacity);

#ifdef __cplusplus
}
#endif
