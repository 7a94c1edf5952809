#!/usr/bin/env bash
# The shipped site in an nginx of a test's own, for the tests that put it in
# front of the real server: writes FOLDER/nginx.conf and FOLDER/site.conf.
# The site is changed only to listen on 127.0.0.1:PORT (and, with "ipv6",
# [::1]:PORT; else its IPv6 line goes) and to pass on to the server on
# 127.0.0.1:SERVER_PORT; nginx runs in the foreground, one worker with
# WORKER_CONNECTIONS, and writes nothing outside FOLDER. A file
# FOLDER/extra.conf, when there is one, joins the http block.
#
#   server/deploy/nginx_test_config.sh FOLDER SITE SERVER_PORT PORT WORKER_CONNECTIONS [ipv6]
set -euo pipefail
usage="usage: nginx_test_config.sh FOLDER SITE SERVER_PORT PORT WORKER_CONNECTIONS [ipv6]"
folder=${1:?$usage}
site=${2:?$usage}
server_port=${3:?$usage}
port=${4:?$usage}
worker_connections=${5:?$usage}
ipv6=${6:-}

six='/^\s*listen \[::\]:80;/d'
[ "$ipv6" = ipv6 ] && six="s|^\(\s*\)listen \[::\]:80;|\1listen [::1]:$port;|"
mkdir -p "$folder"
sed -e "s|^\(\s*\)listen 80;|\1listen 127.0.0.1:$port;|" -e "$six" \
    -e "s|^\(\s*\)server 127\.0\.0\.1:8080;|\1server 127.0.0.1:$server_port;|" \
    "$site" >"$folder/site.conf"
# nginx as root would hand its workers to "nobody", who may not enter the
# temporary folder; they run as the user who runs the test instead.
user_line=
[ "$(id -u)" = 0 ] && user_line="user $(id -un) $(id -gn);"
cat >"$folder/nginx.conf" <<CONF
$user_line
daemon off;
worker_processes 1;
# A player's connection takes one descriptor, and one more while passed on.
worker_rlimit_nofile $((2 * worker_connections));
pid $folder/nginx.pid;
error_log $folder/error.log info;
events { worker_connections $worker_connections; }
http {
    access_log $folder/access.log;
    client_body_temp_path $folder/body;
    proxy_temp_path $folder/proxy;
    fastcgi_temp_path $folder/fastcgi;
    uwsgi_temp_path $folder/uwsgi;
    scgi_temp_path $folder/scgi;
    include $folder/site.conf;
    include $folder/extra*.conf;
}
CONF
