/*
 * Measures a process tree in three steps: one pass over /proc records pid, parent and name, the
 * tree is grown from the root out of that table, and each member's memory figures are then read.
 * Processes come and go meanwhile, so one that ends before its figures are read stays in the
 * result with zeros.
 */
#include "process_pss.h"

#include <ctype.h>
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct process {
  int pid, parent;
  char name[32];
};

static int read_processes(struct process* out, int capacity) {
  DIR* proc = opendir("/proc");
  if (proc == NULL) return 0;
  int count = 0;
  struct dirent* entry;
  while ((entry = readdir(proc)) != NULL && count < capacity) {
    if (!isdigit((unsigned char)entry->d_name[0])) continue;
    char path[300], text[512];
    snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
    FILE* file = fopen(path, "r");
    if (file == NULL) continue;
    const size_t got = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[got] = '\0';
    // "pid (comm) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
    char* open = strchr(text, '(');
    char* close = strrchr(text, ')');
    if (open == NULL || close == NULL) continue;
    struct process* p = &out[count];
    p->pid = atoi(text);
    snprintf(p->name, sizeof p->name, "%.*s", (int)(close - open - 1), open + 1);
    char state;
    // A line that does not parse leaves count as it was, so the next process overwrites this
    // half-filled slot.
    if (sscanf(close + 1, " %c %d", &state, &p->parent) != 2) continue;
    ++count;
  }
  closedir(proc);
  return count;
}

static void read_rollup(struct qm_process_pss* process) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/smaps_rollup", process->pid);
  process->pss_kib = process->private_dirty_kib = 0;
  FILE* file = fopen(path, "r");
  if (file == NULL) return;
  long kib = 0;
  while (fgets(line, sizeof line, file) != NULL) {
    // The colon in the format matters: it keeps longer field names such as Pss_Anon from matching.
    if (sscanf(line, "Pss: %ld kB", &kib) == 1) process->pss_kib = kib;
    else if (sscanf(line, "Private_Dirty: %ld kB", &kib) == 1) process->private_dirty_kib = kib;
  }
  fclose(file);
}

int qm_process_tree_pss(int root, struct qm_process_pss* out, int capacity) {
  enum { most = 65536 };
  // Static because the table is too large for the stack; calls must therefore not overlap between
  // threads.
  static struct process all[most];
  const int count = read_processes(all, most);
  if (capacity < 1) return 0;
  out[0].pid = root;
  int found = 1;
  // The result doubles as the queue, since found grows while i walks it. With root 10, its child
  // 11 and grandchild 12, i=0 appends 11 and i=1 appends 12.
  for (int i = 0; i < found; ++i)
    for (int j = 0; j < count && found < capacity; ++j)
      if (all[j].parent == out[i].pid) out[found++].pid = all[j].pid;
  for (int i = 0; i < found; ++i) {
    snprintf(out[i].name, sizeof out[i].name, "?");
    for (int j = 0; j < count; ++j)
      if (all[j].pid == out[i].pid) snprintf(out[i].name, sizeof out[i].name, "%s", all[j].name);
    read_rollup(&out[i]);
  }
  return found;
}
