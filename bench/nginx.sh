# Sourced by benchmark scripts: a local nginx that serves a folder on a free loopback port.
#   bench_setup <tool|driver>...             checks the tools and drivers, makes $work (removed on
#                                            exit with nginx stopped), keeps loopback off proxies and
#                                            picks the port
#   start_nginx <work folder> <www folder>   sets nginx_base (http://127.0.0.1:PORT) and nginx_pid
#   stop_nginx
# The port is taken before the files are made, so they can name it: call pick_nginx_port first.

bench_setup() {
  for needed in "$@"; do
    case "$needed" in
      /*) [ -x "$needed" ] || { echo "missing $needed: build the project first" >&2; exit 2; } ;;
      *) command -v "$needed" >/dev/null || { echo "missing $needed" >&2; exit 2; } ;;
    esac
  done
  work=$(mktemp -d)
  chmod 755 "$work"
  trap 'stop_nginx; rm -rf "$work"' EXIT INT TERM
  # Loopback traffic must not go through a proxy from the environment.
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
  export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1
  pick_nginx_port
}

pick_nginx_port() {  # sets nginx_port and nginx_base
  nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  nginx_base="http://127.0.0.1:$nginx_port"
}

start_nginx() {
  work_dir=$1
  www_dir=$2
  mkdir -p "$work_dir/nginx/logs" "$work_dir/nginx/tmp"
  user_line=""
  if [ "$(id -u)" = 0 ]; then user_line="user root;"; fi
  cat >"$work_dir/nginx/nginx.conf" <<CONF
$user_line
worker_processes 2;
daemon off;
pid $work_dir/nginx/nginx.pid;
error_log $work_dir/nginx/logs/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  keepalive_requests 100000;
  client_body_temp_path $work_dir/nginx/tmp/body;
  proxy_temp_path $work_dir/nginx/tmp/proxy;
  fastcgi_temp_path $work_dir/nginx/tmp/fastcgi;
  uwsgi_temp_path $work_dir/nginx/tmp/uwsgi;
  scgi_temp_path $work_dir/nginx/tmp/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $www_dir;
  }
}
CONF
  nginx -p "$work_dir/nginx" -c "$work_dir/nginx/nginx.conf" -e "$work_dir/nginx/logs/error.log" &
  nginx_pid=$!
  for _ in $(seq 50); do
    # Any answer will do: the server is up once it speaks HTTP.
    curl -s -o /dev/null "$nginx_base/" && return 0
    sleep 0.1
  done
  echo "nginx did not start" >&2
  return 1
}

stop_nginx() {
  if [ -n "${nginx_pid:-}" ]; then kill "$nginx_pid" 2>/dev/null || true; fi
  nginx_pid=""
}
