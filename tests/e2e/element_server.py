#!/usr/bin/python3
"""A local element source for the --update tests.

Usage: element_server.py DIRECTORY
Writes the port it listens on to DIRECTORY/port and logs each request to DIRECTORY/requests
("PATH CONDITIONAL" per line, CONDITIONAL 1 when If-None-Match or If-Modified-Since came).
What /elements answers is read from DIRECTORY/mode at each request:
    good        DIRECTORY/elements (ETag "v1"; 304 when the request carries it)
    404, 500    that status
    truncated   a Content-Length longer than the body, then the connection closes
    junk        200 with a text that holds no element sets
    slow        headers, then nothing for 30 seconds
    file        a redirect to file:///etc/hostname
"""
import http.server
import os
import sys
import time

DIRECTORY = sys.argv[1]


def read(name):
    with open(os.path.join(DIRECTORY, name), 'rb') as f:
        return f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        conditional = bool(self.headers.get('If-None-Match') or
                           self.headers.get('If-Modified-Since'))
        with open(os.path.join(DIRECTORY, 'requests'), 'a') as log:
            log.write('%s %d\n' % (self.path, conditional))
        mode = read('mode').decode().strip()
        if mode == 'good':
            if self.headers.get('If-None-Match') == '"v1"':
                self.send_response(304)
                self.end_headers()
                return
            body = read('elements')
            self.send_response(200)
            self.send_header('ETag', '"v1"')
            self.send_header('Last-Modified', 'Fri, 11 Dec 2026 12:00:00 GMT')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif mode in ('404', '500'):
            self.send_error(int(mode))
        elif mode == 'truncated':
            body = read('elements')
            self.send_response(200)
            self.send_header('Content-Length', str(len(body) + 5000))
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif mode == 'junk':
            body = b'<html><body>Service unavailable, try later</body></html>\n'
            self.send_response(200)
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif mode == 'slow':
            self.send_response(200)
            self.send_header('Content-Length', '100000')
            self.end_headers()
            self.wfile.flush()
            time.sleep(30)
        elif mode == 'file':
            self.send_response(302)
            self.send_header('Location', 'file:///etc/hostname')
            self.send_header('Content-Length', '0')
            self.end_headers()


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
with open(os.path.join(DIRECTORY, 'port.part'), 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(DIRECTORY, 'port.part'), os.path.join(DIRECTORY, 'port'))
server.serve_forever()
