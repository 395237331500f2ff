// Starts a program and watches its window on the X screen: when the window's area first shows
// anything, whether any frame was white, when the page's first content was painted, and the
// proportional set size of the program and every process under it once it has sat idle.
// Usage: qm_bench_first_frames [-g WxH+X+Y] [-i IDLE_SECONDS] [-t TIMEOUT_SECONDS] -- program args...
// Prints one line: first=MS dark=MS content=MS light_frames=N frames=N pss_kib=KIB
// private_dirty_kib=KIB procs=name:kib,...
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "process_pss.h"

extern char** environ;

enum frame_kind { frame_empty, frame_light, frame_flat, frame_content };

struct geometry {
  int width, height, x, y;
};

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void sleep_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

// Empty: the screen's black background still shows (nothing mapped or drawn yet). Light: most of the
// area is near white. Flat: one colour fills all but a few pixels. Content: anything else.
static enum frame_kind classify(const XImage* image) {
  const long pixels = (long)image->width * image->height;
  long black = 0, light = 0;
  for (int y = 0; y < image->height; ++y) {
    const uint32_t* row = (const uint32_t*)(image->data + (long)y * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x) {
      const uint32_t p = row[x] & 0xffffffu;
      if (p == 0) ++black;
      else if (((p >> 16) & 0xff) >= 0xe0 && ((p >> 8) & 0xff) >= 0xe0 && (p & 0xff) >= 0xe0) ++light;
    }
  }
  if (black * 2 > pixels) return frame_empty;
  if (light * 2 > pixels) return frame_light;
  // The most common colour among a grid of samples is the background.
  uint32_t samples[256];
  int count = 0;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j) {
      const int x = (image->width - 1) * (2 * j + 1) / 32, y = (image->height - 1) * (2 * i + 1) / 32;
      samples[count++] = ((const uint32_t*)(image->data + (long)y * image->bytes_per_line))[x] & 0xffffffu;
    }
  uint32_t background = samples[0];
  int best = 0;
  for (int i = 0; i < count; ++i) {
    int same = 0;
    for (int j = 0; j < count; ++j) same += samples[j] == samples[i];
    if (same > best) best = same, background = samples[i];
  }
  long other = 0;
  for (int y = 0; y < image->height; ++y) {
    const uint32_t* row = (const uint32_t*)(image->data + (long)y * image->bytes_per_line);
    for (int x = 0; x < image->width; ++x) other += (row[x] & 0xffffffu) != background;
  }
  // A line of text in the window is well above this; a stray cursor or border is below it.
  return other * 1000 >= pixels ? frame_content : frame_flat;
}

// The program and everything it started, summed; each process is listed as name:kib of PSS.
static long tree_pss(int root, long* private_dirty_kib, char* listing, size_t size) {
  struct qm_process_pss tree[256];
  const int found = qm_process_tree_pss(root, tree, 256);
  long total = 0;
  size_t used = 0;
  listing[0] = '\0';
  *private_dirty_kib = 0;
  for (int i = 0; i < found; ++i) {
    total += tree[i].pss_kib;
    *private_dirty_kib += tree[i].private_dirty_kib;
    if (used < size)
      used += (size_t)snprintf(listing + used, size - used, "%s%s:%ld", i == 0 ? "" : ",", tree[i].name,
                               tree[i].pss_kib);
  }
  return total;
}

static void usage(void) {
  fputs("usage: qm_bench_first_frames [-g WxH+X+Y] [-i IDLE_SECONDS] [-t TIMEOUT_SECONDS] -- program args...\n",
        stderr);
  exit(2);
}

int main(int argc, char** argv) {
  struct geometry area = {1280, 800, 160, 100};
  int idle_s = 20, timeout_s = 30, opt;
  while ((opt = getopt(argc, argv, "g:i:t:")) != -1) {
    if (opt == 'g' && sscanf(optarg, "%dx%d+%d+%d", &area.width, &area.height, &area.x, &area.y) == 4) continue;
    if (opt == 'i') idle_s = atoi(optarg);
    else if (opt == 't') timeout_s = atoi(optarg);
    else usage();
  }
  if (optind >= argc) usage();

  Display* display = XOpenDisplay(NULL);
  if (display == NULL || !XShmQueryExtension(display)) {
    fputs("no X display with the shared-memory extension\n", stderr);
    return 2;
  }
  const int screen = DefaultScreen(display);
  XShmSegmentInfo segment;
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen),
                                  ZPixmap, NULL, &segment, (unsigned)area.width, (unsigned)area.height);
  if (image == NULL || image->bits_per_pixel != 32) {
    fputs("the screen needs 32 bits a pixel\n", stderr);
    return 2;
  }
  segment.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)image->height, IPC_CREAT | 0600);
  segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
  segment.readOnly = False;
  XShmAttach(display, &segment);
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, NULL);
  const Window root = RootWindow(display, screen);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  // The program's own output would mix with the figures.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const double start = now_ms();
  if (posix_spawnp(&child, argv[optind], &files, &attributes, argv + optind, environ) != 0) {
    perror(argv[optind]);
    return 2;
  }

  double first = -1, dark = -1, content = -1;
  int light_frames = 0, frames = 0;
  // After the first content, frames are watched a little longer for a white flash.
  const double watch_after_ms = 2000;
  while (now_ms() - start < timeout_s * 1e3) {
    const double at = now_ms() - start;
    if (!XShmGetImage(display, root, image, area.x, area.y, AllPlanes)) break;
    ++frames;
    const enum frame_kind kind = classify(image);
    if (kind != frame_empty && first < 0) first = at;
    if (kind == frame_light) ++light_frames;
    if ((kind == frame_flat || kind == frame_content) && dark < 0) dark = at;
    if (kind == frame_content && content < 0) content = at;
    if (content >= 0 && at - content > watch_after_ms) break;
    int status;
    if (waitpid(child, &status, WNOHANG) == child) {
      fprintf(stderr, "%s ended before its window was painted\n", argv[optind]);
      return 1;
    }
    sleep_ms(2);
  }
  if (content < 0) fprintf(stderr, "no content within %d s\n", timeout_s);

  sleep_ms((long)idle_s * 1000);
  char listing[4096];
  long private_dirty_kib = 0;
  const long pss = tree_pss(child, &private_dirty_kib, listing, sizeof listing);
  printf("first=%.0f dark=%.0f content=%.0f light_frames=%d frames=%d pss_kib=%ld private_dirty_kib=%ld procs=%s\n",
         first, dark, content, light_frames, frames, pss, private_dirty_kib, listing);
  fflush(stdout);

  kill(-child, SIGTERM);
  for (int i = 0; i < 50 && waitpid(child, NULL, WNOHANG) == 0; ++i) sleep_ms(100);
  kill(-child, SIGKILL);
  waitpid(child, NULL, 0);
  XShmDetach(display, &segment);
  shmdt(segment.shmaddr);
  XCloseDisplay(display);
  return content < 0 ? 1 : 0;
}
